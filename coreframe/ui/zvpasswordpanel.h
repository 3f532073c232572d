// A modal password prompt: it shows a message, takes a typed password and ends with 1 when the
// text equals the required password exactly (case and every character), else with 0.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QDialog;
class QLabel;
class QLineEdit;

namespace Ui {
class ZVPasswordPanel;
}

class ZVPasswordPanel : public QObject {
    Q_OBJECT
public:
    static std::unique_ptr<ZVPasswordPanel> passPanelWithMessage(const QString& message,
                                                                 const QString& requiredPassword);
    // initWithMessage:requiredPassword:
    ZVPasswordPanel(QString message, QString requiredPassword, QObject* parent = nullptr);
    ~ZVPasswordPanel() override;

    const QString& messageText() const { return messageText_; }
    void setMessageText(const QString& text) { messageText_ = text; }
    const QString& requiredPassword() const { return requiredPassword_; }
    void setRequiredPassword(const QString& password) { requiredPassword_ = password; }

    // Builds the panel from its window description at the first run.
    void windowDidLoad();
    // Runs the panel application-modal; answers the code the run ended with (1 or 0).
    int runModal();
    void okAction();

    QDialog* passPanel() const { return passPanel_; }
    QLabel* passMessageField() const;
    QLineEdit* passField() const;

private:
    void loadWindow();

    QString messageText_;
    QString requiredPassword_;
    std::unique_ptr<Ui::ZVPasswordPanel> ui_;
    QDialog* passPanel_ = nullptr;
};

// Shows a password prompt with the message; 1 when the required password was typed, else 0.
int ZVRunPasswordPanel(const QString& message, const QString& requiredPassword);
