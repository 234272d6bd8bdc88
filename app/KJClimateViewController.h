#pragma once

#include "app/SmsFallbackViewController.h"

#include "kit/components/GifView.h"
#include "kit/foundation/Value.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/TableView.h"
#include "service/VKRequest.h"

#include "ui_KJClimateViewController.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

// The air-conditioning tab of the tab container. The on/off button opens the choice popup for
// switching on (with a low-charge warning over it) or sends the off command at once; the answers
// switch the panels, the still and the animated picture, the button's title and climatestatus().
// A refused off command opens the text-message composer at once; a refused on command never
// does. Main thread only.
class KJClimateViewController : public SmsFallbackViewController,
                                public kit::TableViewDataSource,
                                public kit::TableViewDelegate {
public:
    static constexpr int kOnOffTag = 100;
    static constexpr int kReturnTag = 101;
    // The animated picture's frame inside view1.
    static constexpr QRect kAnimatedPictureFrame{145, 69, 53, 44};
    // The choice popup's content height.
    static constexpr int kPopupHeight = 150;
    // How long the low-charge warning stays over the popup, and its font size in points.
    static constexpr double kWarningDuration = 3.0;
    static constexpr int kWarningFontSize = 11;
    // The state of charge, as a fraction, below which switching on warns.
    static constexpr double kLowChargeFraction = 0.15;

    KJClimateViewController();
    ~KJClimateViewController() override;

    // The family's load, the popup's rows, the panels, and the animated picture made in view1.
    void viewDidLoad() override;

    // Both buttons' action, told apart by the sender's tag.
    void btnClick(kit::Button* sender);
    // The choice popup, then the low-charge warning over it.
    void showAction();

    // The popup's list.
    int numberOfRows(kit::TableView& table, int section) override;
    kit::TableViewCell* cellForRow(kit::TableView& table, const kit::IndexPath& indexPath) override;
    int heightForRow(kit::TableView& table, const kit::IndexPath& indexPath) override;
    void didSelectRow(kit::TableView& table, const kit::IndexPath& indexPath) override;

    // The on command, always for 18 degrees (temperature is not read), and the off command.
    void makeVehicleAirConditionTemperature(const QString& temperature);
    void closeClimate();
    // Panels, pictures, the button's title and climatestatus() together: true gives view1 with
    // the still picture, "关闭空调" and "2"; false view2 with the animated picture, "打开空调"
    // and "1".
    void hiddenOrShowKT(bool flag);

    // Answers; the failures show nothing beyond the dispatcher's alert.
    void makeVehicleAirConditionTemperatureRequestFinish(const kit::Value& answer);
    void makeVehicleAirConditionTemperatureRequestFaile(const VKError& error);
    void closeClimateRequestFinish(const kit::Value& answer);
    void closeClimateRequestFaile(const VKError& error);

    // Whether a stored raw state of charge warns: "255" and "65535" read as 0, the value is the
    // number at the start of the text (0 for none), and v × 12 / 200 / 12 is worked in single
    // precision and compared in double precision with kLowChargeFraction. 30 warns, 31 does not.
    static bool isLowCharge(const kit::Value& soc);

    // What the tab container and tests set and read.
    QWidget* view1() const { return m_ui.view1; }
    QWidget* view2() const { return m_ui.view2; }
    kit::ImageView* img() const { return m_ui.img; }
    kit::GifView* imageView() const { return m_imageView; }
    kit::Button* btn() const { return m_ui.btn; }
    // "1" while the screen takes the air conditioning as off, "2" while on; nothing until set.
    const QString& climatestatus() const { return m_climatestatus; }
    void setClimatestatus(const QString& status) { m_climatestatus = status; }

    // The popup's list while it is open, and its rows.
    kit::TableView* climateTable() const { return m_climateTable; }
    const QStringList& climateArray() const { return m_climateArray; }

protected:
    void loadView() override;
    std::vector<QWidget*> smsPanels() override;
    QWidget* smsSentPanel() override;
    void messageSent() override;

private:
    // The warning's overlay over the popup's content, shown for kWarningDuration.
    void showLowChargeWarning(QWidget* content);

    Ui::KJClimateViewController m_ui;
    QPointer<kit::GifView> m_imageView;
    QPointer<kit::TableView> m_climateTable;
    QStringList m_climateArray;
    QString m_climatestatus;
};
