#include "ui/UFormVeld.h"

#include "widgets/ErrorHandler.h"
#include "widgets/FormLayout.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <algorithm>

namespace quiltor::ui {

namespace {

constexpr QSize kOuterSize(227, 91);
constexpr int kComboItemHeight = 13;
// The fill edit's widths for the browser picked, in design pixels.
constexpr int kNarrowFillWidth = 47;
constexpr int kWideFillWidth = 97;

// The browser list, by index: the second entry asks for a top row, the third for no fill text.
const QString kTopRowBrowser = QStringLiteral("Netscape & IE 3");
const QString kNoFillBrowser = QStringLiteral("IE 4.0");
const QStringList kBrowserList{QStringLiteral("Not Specified"), kTopRowBrowser, kNoFillBrowser};

// The combo box's list with items of one fixed height.
class FixedHeightItems final : public QStyledItemDelegate {
public:
    FixedHeightItems(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
    }

private:
    int height_;
};

} // namespace

TFormVeld::TFormVeld(SharedSettings& settings)
    : QDialog(nullptr,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      settings_(settings) {
    settings_.FormVeld = this;
    setWindowTitle(QStringLiteral("Enter Table field input"));
    setFont(FormFont());
    CreateControls();
    SetTabOrder();
    ConnectHandlers();
    new FramePlacement(*this, DesignScale()(kOuterSize), FramePlacement::When::FirstShowing);
    RunGuarded([this] { FormCreate(); });
}

void TFormVeld::CreateControls() {
    const DesignScale scale;
    VeldInhoud = new QLineEdit(this);
    VeldInhoud->setGeometry(scale(QRect(119, 15, 47, 21)));
    CBBrowser = new QComboBox(this);
    CBBrowser->setGeometry(scale(QRect(5, 15, 106, 21)));
    CBBrowser->addItems(kBrowserList);
    CBBrowser->setItemDelegate(new FixedHeightItems(scale(kComboItemHeight), CBBrowser));
    BtnOk = new QPushButton(QStringLiteral("&Ok"), this);
    BtnOk->setGeometry(scale(QRect(5, 40, 211, 21)));
    // No default button: Enter in an edit or the browser box does not close the dialog. The
    // button itself still takes Enter when it has the focus, as well as Space.
    BtnOk->setAutoDefault(false);
    BtnOk->installEventFilter(this);
    EdtNC = new QLineEdit(this);
    EdtNC->setGeometry(scale(QRect(170, 15, 46, 21)));
    Label1 = MakeLabel(QStringLiteral("Browser:"), scale(QRect(10, 0, 41, 13)));
    Label2 = MakeLabel(QStringLiteral("Fill chars:"), scale(QRect(120, 0, 44, 13)));
    LToprow = MakeLabel(QStringLiteral("Top row:"), scale(QRect(170, 0, 42, 13)));
    // Each label names the control below it for a screen reader.
    Label1->setBuddy(CBBrowser);
    Label2->setBuddy(VeldInhoud);
    LToprow->setBuddy(EdtNC);
}

QLabel* TFormVeld::MakeLabel(const QString& caption, const QRect& place) {
    // Labels fit their caption, as their designed widths fit it in the font they were made for.
    auto* label = new QLabel(caption, this);
    label->setGeometry(place);
    label->resize(std::max(place.width(), label->sizeHint().width()), place.height());
    return label;
}

void TFormVeld::SetTabOrder() {
    setTabOrder(VeldInhoud, CBBrowser);
    setTabOrder(CBBrowser, BtnOk);
    setTabOrder(BtnOk, EdtNC);
    // The first showing starts in the first control of the tab order.
    VeldInhoud->setFocus();
}

void TFormVeld::ConnectHandlers() {
    // activated: the user picked an entry, by mouse or keyboard; selecting one in code is not.
    connect(CBBrowser, &QComboBox::activated, this,
            [this] { RunGuarded([this] { CBBrowserChange(); }); });
    connect(BtnOk, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnOkClick(); }); });
}

void TFormVeld::FormCreate() {
    EdtNC->setText(QStringLiteral("__"));
}

void TFormVeld::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog restored from being minimised is shown again by the window system (a spontaneous
    // event); that is no new showing, and what the user typed stays.
    if (!event->spontaneous()) {
        RunGuarded([this] { FormActivate(); });
    }
}

void TFormVeld::FormActivate() {
    CBBrowser->setCurrentIndex(settings_.BrowserIndex);
    VeldInhoud->setText(QString::fromStdString(settings_.FillChars));
}

void TFormVeld::CBBrowserChange() {
    const QString picked = CBBrowser->currentText();
    if (picked == kTopRowBrowser) {
        VeldInhoud->resize(DesignScale()(kNarrowFillWidth), VeldInhoud->height());
        LToprow->show();
        EdtNC->show();
        if (VeldInhoud->text().isEmpty()) {
            VeldInhoud->setText(QStringLiteral("&nbsp;"));
        }
        EdtNC->setText(QStringLiteral("__"));
    } else {
        VeldInhoud->resize(DesignScale()(kWideFillWidth), VeldInhoud->height());
        LToprow->hide();
        EdtNC->hide();
    }
    if (picked == kNoFillBrowser) {
        VeldInhoud->clear();
    }
}

bool TFormVeld::eventFilter(QObject* watched, QEvent* event) {
    if (watched == BtnOk && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BtnOk->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormVeld::BtnOkClick() {
    close();
}

void TFormVeld::done(int result) {
    RunGuarded([this] { FormClose(); });
    QDialog::done(result);
}

void TFormVeld::FormClose() {
    settings_.BrowserIndex = CBBrowser->currentIndex();
    settings_.FillChars = VeldInhoud->text().toStdString();
}

} // namespace quiltor::ui
