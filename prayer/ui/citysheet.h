// CitySheet: creates or edits one city of the atlas: names, coordinates, GMT offset, weather
// station and the daylight saving rules. OK saves the city into the atlas (a new city and a
// changed master city go to the user atlas) and rebuilds the list.
#pragma once

#include "prayer/atlas/citysheet.h"

#include <QDialog>
#include <memory>

namespace Ui {
class CitySheet;
}

class QComboBox;
class QLabel;
class QTimeEdit;

namespace salatrix {

class AtlasEngine;

class CitySheet : public QDialog {
    Q_OBJECT
public:
    // position 0 a new city, a positive one the city at that wide index position.
    CitySheet(AtlasEngine* engine, std::size_t position, QWidget* parent);
    ~CitySheet() override;

    void Atlas_ECSetSheetValues(const CitySheetValues& values);
    CitySheetValues sheetValues() const;
    // A new city at a GPS position.
    void Atlas_ECSetSheetGPSValues(double latitude, double longitude);
    std::size_t position() const { return position_; }

Q_SIGNALS:
    // The city was saved; the atlas has been rebuilt.
    void citySaved(const salatrix::CityRecord& city);

protected:
    void done(int result) override;

private:
    struct RuleControls {
        QComboBox* kind;
        QComboBox* month;
        QLabel* dayLabel;
        QComboBox* day;
        QTimeEdit* time;
    };
    RuleControls startControls() const;
    RuleControls endControls() const;
    void Atlas_ECConfigureDSTControls();
    static void showRule(const RuleControls& c, const CitySheetRule& rule);
    static CitySheetRule readRule(const RuleControls& c);

    std::unique_ptr<Ui::CitySheet> ui_;
    AtlasEngine* engine_;
    std::size_t position_;
};

} // namespace salatrix
