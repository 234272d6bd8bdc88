#pragma once

#include <QLatin1String>
#include <QRect>
#include <QString>

#include <memory>

namespace kit {
class TableView;
class TableViewCell;
class TableViewDataSource;
class TableViewDelegate;
} // namespace kit

// The choice popup of the command screens (charging, climate, pre-heat, demonstration
// pre-heat): a titled list shown in the shared modal popup, from which the user picks one entry.
//
// A screen opens it from its showAction() with its own content height, title and rows, and is
// itself the list's data source and delegate:
//
//     m_chargeTable = ChoicePopup::show(300, QStringLiteral("请选择充电延迟时间"),
//                                       self<KJChargeViewController>(),
//                                       self<KJChargeViewController>());
//     int numberOfRows(kit::TableView&, int) override { return int(m_chargeArray.size()); }
//     kit::TableViewCell* cellForRow(kit::TableView& t, const kit::IndexPath& p) override {
//         return ChoicePopup::cell(t, m_chargeArray[p.row]);
//     }
//     int heightForRow(kit::TableView&, const kit::IndexPath&) override {
//         return ChoicePopup::kRowHeight;
//     }
//     void didSelectRow(kit::TableView&, const kit::IndexPath& p) override {
//         ...; ChoicePopup::close();
//     }
//
// Main thread only.
namespace ChoicePopup {

// The content view's width, the title's height, the list's inset and the rows' height, in points.
inline constexpr int kWidth = 280;
inline constexpr int kTitleHeight = 40;
inline constexpr int kInset = 5;
inline constexpr int kRowHeight = 44;
// The reuse identifier of the rows' cells.
inline constexpr QLatin1String kCellIdentifier{"indentify"};

// The list's frame in a content view of height points: the view's bounds inset by kInset on
// every side, its top moved to kInset below the title and its height reduced by that top:
// x 5, y 45, 270 × (height − 55).
QRect listFrame(int height);

// Builds the content view (kWidth × height) with the title across its top (bold 17 points,
// white, centred, black shadow 0 across and 1 down, over a dark band) and the list at
// listFrame(height), makes dataSource and delegate the list's (held weakly), loads its rows and
// shows the content through PopupShow::showWithContentView, animated. Returns the list, for the
// screen's list field: the popup owns it, and it goes when the popup closes (or a later show
// replaces it), so keep it in a QPointer. Nothing when no popup can be shown.
kit::TableView* show(int height, const QString& title,
                     std::weak_ptr<kit::TableViewDataSource> dataSource,
                     std::weak_ptr<kit::TableViewDelegate> delegate);

// A row's cell: one of table's reusable cells under kCellIdentifier, or a new default-style one,
// whose text label shows text.
kit::TableViewCell* cell(kit::TableView& table, const QString& text);

// Closes the popup with the modal popup's animated hide.
void close();

} // namespace ChoicePopup
