// SelectCitySheet: picks a city from the atlas for a city box, with its own read-only atlas
// engine (search as you type, the list, the count of matches).
#pragma once

#include "prayer/atlas/atlasengine.h"

#include <QDialog>
#include <memory>

namespace Ui {
class SelectCitySheet;
}

namespace salatrix {

class AtlasListModel;

class SelectCitySheet : public QDialog {
    Q_OBJECT
public:
    SelectCitySheet(const AtlasLocation& location, QWidget* parent);
    ~SelectCitySheet() override;

    AtlasListModel* model() const { return model_; }
    void search(const QString& text);

Q_SIGNALS:
    void citySelected(const salatrix::CityRecord& city);

protected:
    void done(int result) override;

private:
    std::unique_ptr<Ui::SelectCitySheet> ui_;
    AtlasEngine engine_;
    AtlasListModel* model_;
};

} // namespace salatrix
