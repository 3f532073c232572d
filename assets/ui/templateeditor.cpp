/*
 * A dialog that edits one page template at a time as plain text in a fixed-width font. The
 * selector picks the template, and any change of selection reloads the text, dropping unsaved
 * edits. The first showEditor loads the template; later calls only bring the window forward.
 * Saving writes the text, emits templateSaved and closes the window. Restore, after a
 * confirmation, deletes the user's copy of the file, reloads the text and emits templateSaved in
 * the same way.
 */
#include "assets/ui/templateeditor.h"

#include "assets/core/exports.h"
#include "assets/ui/icons.h"
#include "platform/services.h"
#include "ui_templateeditor.h"

#include <QFile>
#include <QFontDatabase>

namespace tallymere {

TemplateEditor::TemplateEditor(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TemplateEditor>()) {
    ui_->setupUi(this);
    setWindowIcon(programIcon());
    ui_->templateTextView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    connect(ui_->templateSelector, &QComboBox::currentIndexChanged, this, &TemplateEditor::selectorChanges);
    connect(ui_->saveTemplateButton, &QPushButton::clicked, this, &TemplateEditor::saveTemplate);
    connect(ui_->cancelTemplateButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->restoreTemplateButton, &QPushButton::clicked, this, &TemplateEditor::restoreOriginal);
}

TemplateEditor::~TemplateEditor() = default;

QString TemplateEditor::selectedTemplate() const {
    // An index outside the names list, such as -1 from an empty selector, falls back to the first
    // name.
    return templateNames().value(ui_->templateSelector->currentIndex(), templateNames().value(0));
}

void TemplateEditor::showEditor() {
    // Loads only on the first show; after that, loading happens through selectorChanges.
    if (!loaded_) {
        loadTemplate();
        loaded_ = true;
    }
    show();
    raise();
    activateWindow();
}

void TemplateEditor::loadTemplate() {
    platform::Alert alert;
    const auto text = templateForEditor(selectedTemplate(), &alert);
    // templateForEditor fills alert on failure. The first load happens before show(), so a sheet
    // is used only once the window is visible. The view is cleared so the previous template's text
    // cannot be saved under the newly selected name.
    if (!text) {
        platform::Services::alerts().beep();
        alert.sheet = isVisible();
        alert.parent = this;
        platform::Services::alerts().runAlert(alert);
        ui_->templateTextView->clear();
        return;
    }
    ui_->templateTextView->setPlainText(*text);
    // Marks the freshly loaded text as unchanged.
    ui_->templateTextView->document()->setModified(false);
}

bool TemplateEditor::saveTemplate() {
    const QString name = selectedTemplate();
    // The qualified name is needed because the member saveTemplate hides the namespace function.
    const platform::WriteResult r = tallymere::saveTemplate(name, ui_->templateTextView->toPlainText());
    if (!r) {
        platform::Services::alerts().beep();
        platform::Alert a;
        a.title = tr("The template could not be saved.");
        a.message = r.error;
        a.sheet = true;
        a.parent = this;
        platform::Services::alerts().runAlert(a);
        return false;
    }
    ui_->templateTextView->document()->setModified(false);
    Q_EMIT templateSaved(name);
    // The window closes only after a successful write; on failure the text stays in the editor.
    close();
    return true;
}

void TemplateEditor::selectorChanges() {
    loadTemplate();
}

void TemplateEditor::restoreOriginal() {
    platform::Alert ask;
    ask.title = tr("Restore the original template?");
    ask.message = tr("Your changes to this template are removed, and the pages are made from the one "
                     "Tallymere comes with.");
    ask.buttons = {tr("Restore"), tr("Cancel")};
    ask.sheet = true;
    ask.parent = this;
    // The result is the index of the button pressed: 0 is Restore, and anything else leaves the
    // template untouched.
    if (platform::Services::alerts().runAlert(ask) != 0)
        return;
    const QString name = selectedTemplate();
    const QString path = userTemplatePath(name);
    // A user copy that does not exist counts as already restored. Only a failed removal stops
    // here, with a log entry and a beep but no alert.
    if (QFile::exists(path) && !QFile::remove(path)) {
        platform::Services::log().write(QStringLiteral("Error removing the template at %1").arg(path));
        platform::Services::alerts().beep();
        return;
    }
    loadTemplate();
    Q_EMIT templateSaved(name);
}

} // namespace tallymere
