/*
 * Edits one atlas city in a window-modal dialog. Position 0 starts a new city from default values;
 * any other position loads the record stored there from the engine. Atlas_ECSetSheetValues fills
 * the form from CitySheetValues and sheetValues reads it back, converting names from and to Mac
 * Roman. The start and end daylight-saving rules each have their own set of controls, handled the
 * same way. On OK, done refuses an empty name, asks the engine to save, and emits citySaved only
 * after the write succeeds; a failed save keeps the dialog open.
 */
#include "prayer/ui/citysheet.h"

#include "platform/services.h"
#include "prayer/app/monthtable.h"
#include "prayer/atlas/atlasengine.h"
#include "ui_citysheet.h"

#include <QPushButton>
#include <QRegularExpressionValidator>

namespace salatrix {

namespace {
// The weekdays are in Sunday-first order, and the order of both tables fixes each kind's value.
const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
// Five ordinals times seven weekdays give the 35 kinds 3 to 37.
const char* const kOrdinals[] = {"First", "Second", "Third", "Fourth", "Last"};

// The kind pop-up: value 1 a fixed date, 2 the separator, 3-37 the n-th weekdays; the item at
// index i has the value i + 1.
void fillKinds(QComboBox* box) {
    box->addItem(QObject::tr("Fixed date"));
    // The separator sits at index 1 as value 2, so index i always maps to value i + 1. For
    // example, index 2 is First Sunday (3) and index 36 is Last Saturday (37).
    box->insertSeparator(1);
    for (const char* ordinal : kOrdinals)
        for (const char* weekday : kWeekdays)
            box->addItem(QStringLiteral("%1 %2").arg(QLatin1String(ordinal), QLatin1String(weekday)));
}
} // namespace

CitySheet::CitySheet(AtlasEngine* engine, std::size_t position, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::CitySheet>()), engine_(engine), position_(position) {
    ui_->setupUi(this);
    setWindowModality(Qt::WindowModal);
    fillKinds(ui_->startKind);
    fillKinds(ui_->endKind);
    // The offset takes an optional sign, up to two hour digits and an optional colon with up to
    // two minute digits, such as +5:30 or -8. Partial text such as a lone sign also passes.
    ui_->gmtOffsetField->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[+-]?\\d{0,2}(:\\d{0,2})?")), this));
    for (const auto& c : {startControls(), endControls()})
        connect(c.kind, &QComboBox::currentIndexChanged, this, &CitySheet::Atlas_ECConfigureDSTControls);
    connect(ui_->dstCheckBox, &QCheckBox::toggled, this, &CitySheet::Atlas_ECConfigureDSTControls);
    connect(ui_->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setWindowTitle(position == 0 ? tr("New City") : tr("Edit City"));
    Atlas_ECSetSheetValues(
        position == 0 ? Atlas_ECSetSheetDefaultValues()
                      : salatrix::Atlas_ECSetSheetValues(engine->DB_ReadWideIndexedRecord(position)));
}

CitySheet::~CitySheet() = default;

CitySheet::RuleControls CitySheet::startControls() const {
    return {ui_->startKind, ui_->startMonth, ui_->startDayLabel, ui_->startDay, ui_->startTime};
}

CitySheet::RuleControls CitySheet::endControls() const {
    return {ui_->endKind, ui_->endMonth, ui_->endDayLabel, ui_->endDay, ui_->endTime};
}

void CitySheet::showRule(const RuleControls& c, const CitySheetRule& rule) {
    // The kind is clamped into 1 to 37 and mapped to index kind - 1.
    c.kind->setCurrentIndex(std::clamp(rule.kind, 1, 37) - 1);
    // Value 2 is the separator, which cannot be the current item, so it falls back to Fixed date.
    if (rule.kind == 2)
        c.kind->setCurrentIndex(0);
    c.month->setCurrentIndex(std::clamp(rule.month, 1, 12) - 1);
    c.day->setCurrentIndex(std::clamp(rule.day, 1, 31) - 1);
    // Out-of-range hours and minutes are clamped rather than producing an invalid QTime.
    c.time->setTime(QTime(std::clamp(rule.hour, 0, 23), std::clamp(rule.minute, 0, 59)));
}

CitySheetRule CitySheet::readRule(const RuleControls& c) {
    CitySheetRule r;
    r.kind = c.kind->currentIndex() + 1;
    r.month = c.month->currentIndex() + 1;
    // The day pop-up counts only where it shows; a rule without it has no lower bound.
    r.day = sheetRuleShowsDay(r.kind) ? c.day->currentIndex() + 1 : 1;
    r.hour = c.time->time().hour();
    r.minute = c.time->time().minute();
    return r;
}

void CitySheet::Atlas_ECSetSheetValues(const CitySheetValues& v) {
    ui_->cityNameField->setText(fromMacRoman(v.cityName));
    ui_->countryNameField->setText(fromMacRoman(v.countryName));
    ui_->latDegrees->setValue(v.latDegrees);
    ui_->latMinutes->setValue(v.latMinutes);
    ui_->latSeconds->setValue(v.latSeconds);
    ui_->latHemisphere->setCurrentIndex(v.south ? 1 : 0);
    ui_->lonDegrees->setValue(v.lonDegrees);
    ui_->lonMinutes->setValue(v.lonMinutes);
    ui_->lonSeconds->setValue(v.lonSeconds);
    ui_->lonHemisphere->setCurrentIndex(v.west ? 1 : 0);
    ui_->gmtOffsetField->setText(QString::fromStdString(v.gmtOffset));
    ui_->weatherCodeField->setText(fromMacRoman(v.weatherCode));
    ui_->dstCheckBox->setChecked(v.daylightSaving);
    ui_->dstCode1Field->setText(fromMacRoman(v.dstCode1));
    ui_->dstCode2Field->setText(fromMacRoman(v.dstCode2));
    showRule(startControls(), v.start);
    showRule(endControls(), v.end);
    // This runs after both rules are shown, so the day controls match the kinds just set.
    Atlas_ECConfigureDSTControls();
}

CitySheetValues CitySheet::sheetValues() const {
    CitySheetValues v;
    // Names are trimmed before conversion, so surrounding spaces are never stored.
    v.cityName = toMacRoman(ui_->cityNameField->text().trimmed());
    v.countryName = toMacRoman(ui_->countryNameField->text().trimmed());
    v.latDegrees = ui_->latDegrees->value();
    v.latMinutes = ui_->latMinutes->value();
    v.latSeconds = ui_->latSeconds->value();
    v.south = ui_->latHemisphere->currentIndex() == 1;
    v.lonDegrees = ui_->lonDegrees->value();
    v.lonMinutes = ui_->lonMinutes->value();
    v.lonSeconds = ui_->lonSeconds->value();
    v.west = ui_->lonHemisphere->currentIndex() == 1;
    v.gmtOffset = ui_->gmtOffsetField->text().trimmed().toStdString();
    // An empty offset is stored as +0:00, so a saved city never has a blank offset.
    if (v.gmtOffset.empty())
        v.gmtOffset = "+0:00";
    // Weather codes are stored in upper case whatever the user typed.
    v.weatherCode = toMacRoman(ui_->weatherCodeField->text().trimmed().toUpper());
    v.daylightSaving = ui_->dstCheckBox->isChecked();
    v.dstCode1 = toMacRoman(ui_->dstCode1Field->text().trimmed());
    v.dstCode2 = toMacRoman(ui_->dstCode2Field->text().trimmed());
    v.start = readRule(startControls());
    v.end = readRule(endControls());
    return v;
}

void CitySheet::Atlas_ECSetSheetGPSValues(double latitude, double longitude) {
    // The form is read first, so fields that the GPS step leaves alone keep the user's edits. The
    // merged values are then shown again.
    CitySheetValues v = sheetValues();
    salatrix::Atlas_ECSetSheetGPSValues(latitude, longitude, v);
    Atlas_ECSetSheetValues(v);
}

void CitySheet::Atlas_ECConfigureDSTControls() {
    // The rule controls can be used only while daylight saving is checked, but they keep their
    // values.
    ui_->dstGroup->setEnabled(ui_->dstCheckBox->isChecked());
    for (const auto& c : {startControls(), endControls()}) {
        const int kind = c.kind->currentIndex() + 1;
        c.day->setVisible(sheetRuleShowsDay(kind));
        c.dayLabel->setVisible(sheetRuleShowsDayLabel(kind));
    }
}

void CitySheet::done(int result) {
    if (result == QDialog::Accepted) {
        // A name of only spaces counts as empty.
        if (ui_->cityNameField->text().trimmed().isEmpty()) {
            platform::Services::alerts().runAlert({tr("The city has no name."),
                                                   tr("Type the name of the city."),
                                                   {tr("OK")},
                                                   platform::Alert::Style::Warning,
                                                   true,
                                                   this});
            ui_->cityNameField->setFocus();
            // Returning before QDialog::done keeps the sheet open for the user to type a name.
            return;
        }
        // The city is built from the trimmed and converted form values.
        const CityRecord city = Atlas_ECGetSheetValues(sheetValues());
        if (!engine_->saveCity(position_, city)) {
            platform::Services::alerts().runAlert(
                {tr("The city could not be saved."),
                 tr("The atlas files in \"%1\" could not be written.").arg(engine_->location().supportFolder),
                 {tr("OK")},
                 platform::Alert::Style::Warning,
                 true,
                 this});
            // After a failed write the dialog stays open with the user's entries intact.
            return;
        }
        Q_EMIT citySaved(city);
    }
    // Cancelled sheets and successful saves both close here.
    QDialog::done(result);
}

} // namespace salatrix
