#pragma once

#include "app/SmsFallbackViewController.h"

#include "kit/components/DatePicker.h"
#include "kit/foundation/DateFormatter.h"
#include "kit/foundation/Value.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "service/VKRequest.h"

#include "ui_KJSettingsViewController.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

// The winter pre-heat tab of the tab container: books a pre-heating of the vehicle at the high
// or the low level after a confirmation popup, lets the user pick a date and a time with the
// date picker, steps a shown time by half hours, and cancels a booking. A booking or cancel that
// the service does not confirm falls back to a text message to the vehicle. Vehicles whose
// "cpright" marks them as a type without booking controls get a tip instead. The container sets
// view1(), view2(), view3(), chagestatus() and mainCheck() each time it shows the tab. Main
// thread only.
class KJSettingsViewController : public SmsFallbackViewController,
                                 public kit::TableViewDataSource,
                                 public kit::TableViewDelegate {
public:
    // Tags of the layout's buttons.
    static constexpr int kHighTag = 100;
    static constexpr int kLowTag = 101;
    static constexpr int kCancelTag = 102;
    static constexpr int kLaterTag = 103;
    static constexpr int kEarlierTag = 104;
    static constexpr int kPanelTag = 105;
    static constexpr int kDateTag = 106;
    static constexpr int kTimeTag = 107;
    // One step of the shown time, in seconds.
    static constexpr int kHalfHour = 1800;
    // The latest booking accepted, in seconds from now on the picked day.
    static constexpr qint32 kMaxDelay = 86400;
    // The confirmation popup's content height.
    static constexpr int kPopupHeight = 150;
    // The shown time's font size, bold, in points.
    static constexpr int kTimeFontSize = 16;

    // The two booking levels: what the record carries and what the user is told.
    enum class Level { High, Low };

    KJSettingsViewController();
    ~KJSettingsViewController() override;

    // The family's load, the panels, the popup's rows, the vehicle-type test and the time now.
    void viewDidLoad() override;
    // Un-hides the bar of the navigation controller holding the screen, if any.
    void viewWillAppear(kit::Animated animated) override;

    // The lowercase hexadecimal text of number (no prefix, no leading zeros), kept in
    // hexString().
    QString stringWithHexNumber(quint64 number);
    // Shows the time now on the label and on the date and time buttons.
    void getNowDate();

    // Every button's action, by the sender's tag; another tag only shows chageLbl and img.
    void btnClick(kit::Button* sender);
    // The date picker's selection: stores and shows the picked date and time.
    void datePickerDidSelect(kit::DatePicker& picker, const kit::DateComponents& components);
    // Opens the date picker with year, month and day wheels, without the shade, titled with the
    // picker's own name.
    void titleHandler();
    // The confirmation popup for the level of isHighControl().
    void showAction();

    // The popup's list.
    int numberOfRows(kit::TableView& table, int section) override;
    kit::TableViewCell* cellForRow(kit::TableView& table, const kit::IndexPath& indexPath) override;
    int heightForRow(kit::TableView& table, const kit::IndexPath& indexPath) override;
    void didSelectRow(kit::TableView& table, const kit::IndexPath& indexPath) override;

    // Bookings at the two levels, and the cancel.
    void makeVehicleHeatHighMrgdMaskedSMS();
    void makeVehicleHeatlowMrgdMaskedSMS();
    void stopHeatMrgd();
    // Hides view1 and view2 (true) or shows them (false); always shows view3; shows img for true
    // and hides it for false.
    void hiddenOrShowKT(bool flag);

    // Answers.
    void makeVehicleHeatHighMrgdMaskedSMSRequestFinish(const kit::Value& answer);
    void makeVehicleHeatHighMrgdMaskedSMSRequestFaile(const VKError& error);
    void makeVehicleHeatlowMrgdMaskedSMSRequestFinish(const kit::Value& answer);
    void makeVehicleHeatlowMrgdMaskedSMSRequestFaile(const VKError& error);
    void stopHeatMrgdRequestFinish(const kit::Value& answer);
    void stopHeatMrgdRequestFaile(const VKError& error);

    // The delay in seconds of a booking made now for the picked fields, in signed 32-bit
    // arithmetic; nothing when the booking is refused (another year or month picked, or more than
    // kMaxDelay ahead).
    struct Picked {
        qint32 year = 0;
        qint32 month = 0;
        qint32 day = 0;
        qint32 hour = 0;
        qint32 minute = 0;
    };
    static std::optional<qint32> bookingDelay(const Picked& picked, const Picked& now);

    // What the tab container sets and tests read.
    QWidget* view1() const { return m_ui.view1; }
    QWidget* view2() const { return m_ui.view2; }
    QWidget* view3() const { return m_ui.view3; }
    const QString& mainCheck() const { return m_mainCheck; }
    void setMainCheck(const QString& check) { m_mainCheck = check; }

    kit::Label* labeltime() const { return m_ui.labeltime; }
    kit::Label* chageLbl() const { return m_ui.chageLbl; }
    kit::ImageView* img() const { return m_ui.img; }
    kit::Label* isLabelStart() const { return m_ui.isLabelStart; }
    kit::Label* TipLable() const { return m_ui.TipLable; }
    kit::Button* year() const { return m_ui.year; }
    kit::Button* time() const { return m_ui.time; }
    kit::Button* hightStall() const { return m_ui.hightStall; }
    kit::Button* lowStall() const { return m_ui.lowStall; }
    kit::TableView* heatmgrTable() const { return m_heatmgrTable; }
    const QStringList& heatmgrArray() const { return m_heatmgrArray; }

    const QDateTime& displayDate() const { return m_displayDate; }
    qint32 number() const { return m_number; }
    bool isHighControl() const { return m_isHighControl; }
    bool isCarType() const { return m_isCarType; }
    const QString& hexString() const { return m_hexString; }
    bool SMSCharge() const { return m_SMSCharge; }
    const QString& stringIntyear() const { return m_stringIntyear; }
    const QString& stringIntmonth() const { return m_stringIntmonth; }
    const QString& stringIntday() const { return m_stringIntday; }
    const QString& stringInthour() const { return m_stringInthour; }
    const QString& stringIntmin() const { return m_stringIntmin; }

protected:
    void loadView() override;
    std::vector<QWidget*> smsPanels() override;
    QWidget* smsSentPanel() override;
    // SMSCharge() is set when mainCheck() reads "1" (which becomes "0"), cleared otherwise.
    void messageSent() override;

private:
    // Sets the shown time to now with a new formatter.
    void resetShownTime();
    void showDisplayDate();
    // Moves the shown time by seconds.
    void stepShownTime(qint64 seconds);
    void openDatePicker(kit::DatePicker::Mode mode, bool shaded, const QString& title);
    // The vehicle-type test of load: isCarType() from the stored "cpright", and the controls.
    void checkVehicleType();
    void book(Level level);
    void bookingAnswer(Level level, const kit::Value& answer);

    Ui::KJSettingsViewController m_ui;
    QPointer<kit::TableView> m_heatmgrTable;
    QStringList m_heatmgrArray;
    qint32 m_number = 0;
    bool m_isHighControl = true;
    QString m_hexString;
    bool m_isCarType = false;
    bool m_SMSCharge = false;
    QString m_mainCheck;
    QString m_stringIntyear;
    QString m_stringIntmonth;
    QString m_stringIntmin;
    QString m_stringIntday;
    QString m_stringInthour;
    kit::DateFormatter m_dateFormatter{QString()};
    QDateTime m_displayDate;
};
