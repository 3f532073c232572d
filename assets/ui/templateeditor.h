// TemplateEditor: the window in which the user changes the two page templates, "view_template"
// (an asset's page in the viewer and the HTML export) and "default_page" (shown for a group).
// The user's copies live in the per-user data folder; Restore Original goes back to the ones
// the program ships.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TemplateEditor;
}

namespace tallymere {

class TemplateEditor : public QDialog {
    Q_OBJECT
public:
    explicit TemplateEditor(QWidget* parent = nullptr);
    ~TemplateEditor() override;

    // The template the selector names ("view_template" or "default_page").
    QString selectedTemplate() const;
    void showEditor();
    void loadTemplate();
    bool saveTemplate();
    void selectorChanges();
    void restoreOriginal();

Q_SIGNALS:
    // A template was written: pages shown from it are out of date.
    void templateSaved(const QString& name);

private:
    std::unique_ptr<Ui::TemplateEditor> ui_;
    bool loaded_ = false;
};

} // namespace tallymere
