/*
 * Lets the user edit the page-for-today choice held in the shared settings. Execute copies the
 * choice into the controls, runs the dialog modally and, on OK only, stores a new choice built
 * from the controls. In between, a changed control leads to UpdateStates, which shows or enables
 * the controls that depend on it and then starts a count of the page size or offers the Count
 * button. The count reads the picture on another thread, so it is cancelled before Execute
 * returns.
 */
#include "ui/TodayPageDialog.h"

#include "conversion/PageShaping.h"
#include "platform/Error.h"
#include "widgets/ErrorHandler.h"
#include "widgets/ImageControl.h"
#include "widgets/ModalDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <climits>
#include <initializer_list>

namespace quiltor::ui {

namespace {

// The values are the indexes of the entries CreateControls adds to SizeKind and, for the enum
// below, to BudgetKind, so the lists must keep the same order.
enum SizeKinds { kAsItIs, kWidth, kScale };
enum BudgetKinds { kNoBudget, kEmail, kOtherBudget };
constexpr int kEmailBytes = 92'160;
// The least value of the Colours box means no reduction, so a limit of one colour cannot be asked
// for here.
constexpr int kAllColours = 1;
// Pages of pictures up to this many pixels, as they are and as shaped, are counted as the choice
// changes, within a fifth of a second (a photo of 1 Mi pixels: 0.17 s); fewer when colours are
// brought down, which takes longer. Larger ones on demand.
constexpr std::int64_t kCountedAtOnce = std::int64_t{1} << 20;
constexpr std::int64_t kCountedAtOnceWithColours = std::int64_t{1} << 18;

} // namespace

// ConnectChanges comes last, so the ranges and entries set up before it start no count. The answer
// callback looks up PageSize only when called, after CreateControls has made the label.
TodayPageDialog::TodayPageDialog(QWidget* owner, SharedSettings& settings,
                                 const ImageControl& picture)
    : QDialog(owner), settings_(settings), picture_(picture),
      count_(*this, [this](const QString& answer) { PageSize->setText(answer); }) {
    setWindowTitle(QStringLiteral("Page for today's browsers"));
    CreateControls();
    LayOut();
    ConnectChanges();
}

// The controls are made without a parent; setLayout in LayOut hands them to the dialog, which then
// deletes them.
void TodayPageDialog::CreateControls() {
    On = new QCheckBox(QStringLiteral("&Write the page for today with Create Table"));
    Merge = new QCheckBox(QStringLiteral("&Merge rectangles of one colour"));
    Fragment = new QCheckBox(QStringLiteral("&Table alone, to paste into a page or an e-mail"));
    SizeKind = new QComboBox;
    SizeKind->addItems({QStringLiteral("As it is"), QStringLiteral("Width in pixels"),
                        QStringLiteral("Scale factor")});
    Width = new QSpinBox;
    Width->setRange(1, 65535);
    Width->setAccessibleName(QStringLiteral("Width in pixels"));
    Scale = new QDoubleSpinBox;
    Scale->setRange(0.01, 64);
    Scale->setSingleStep(0.25);
    Scale->setAccessibleName(QStringLiteral("Scale factor"));
    Cell = new QSpinBox;
    Cell->setRange(1, conversion::kMaxCell);
    Cell->setSuffix(QStringLiteral(" x screen pixels"));
    Colours = new QSpinBox;
    Colours->setRange(kAllColours, 256);
    Colours->setSpecialValueText(QStringLiteral("All"));
    Dither = new QCheckBox(QStringLiteral("&Dither"));
    BudgetKind = new QComboBox;
    // The e-mail entry spells out kEmailBytes, so the two must change together.
    BudgetKind->addItems({QStringLiteral("No limit"), QStringLiteral("e-mail (92,160 bytes)"),
                          QStringLiteral("Other")});
    Budget = new QSpinBox;
    Budget->setRange(1, INT_MAX);
    Budget->setAccessibleName(QStringLiteral("Bytes at most"));
    AltText = new QLineEdit;
    AltText->setPlaceholderText(QStringLiteral("the picture's file name"));
    Decoration = new QCheckBox(QStringLiteral("Deco&ration"));
    PageSize = new QLabel;
    PageSize->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Count = new QPushButton(QStringLiteral("C&ount"));
}

void TodayPageDialog::LayOut() {
    auto* form = new QFormLayout;
    form->addRow(On);
    form->addRow(Merge);
    form->addRow(Fragment);
    // A row of controls is named by its label, bound to the row's first control.
    const auto row = [form](const QString& caption, std::initializer_list<QWidget*> controls) {
        auto* label = new QLabel(caption);
        label->setBuddy(*controls.begin());
        auto* fields = new QHBoxLayout;
        for (QWidget* control : controls) {
            fields->addWidget(control);
        }
        form->addRow(label, fields);
    };
    row(QStringLiteral("Picture si&ze:"), {SizeKind, Width, Scale});
    row(QStringLiteral("&Each pixel as:"), {Cell});
    row(QStringLiteral("Co&lours:"), {Colours, Dither});
    row(QStringLiteral("&Bytes at most:"), {BudgetKind, Budget});
    row(QStringLiteral("&Alternative text:"), {AltText, Decoration});
    row(QStringLiteral("Page size:"), {PageSize, Count});
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    setLayout(form);
}

void TodayPageDialog::ConnectChanges() {
    const auto changed = [this] { RunGuarded([this] { UpdateStates(); }); };
    for (QCheckBox* box : {On, Merge, Fragment, Dither, Decoration}) {
        connect(box, &QCheckBox::toggled, this, changed);
    }
    for (QComboBox* box : {SizeKind, BudgetKind}) {
        connect(box, &QComboBox::currentIndexChanged, this, changed);
    }
    for (QSpinBox* box : {Width, Cell, Colours, Budget}) {
        connect(box, &QSpinBox::valueChanged, this, changed);
    }
    connect(Scale, &QDoubleSpinBox::valueChanged, this, changed);
    connect(AltText, &QLineEdit::textChanged, this, changed);
    connect(Count, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { ShowPageSize(true); }); });
}

bool TodayPageDialog::Execute() {
    Show(settings_.Today);
    const int answer = ShowModal(*this);
    // Cancel waits for the thread to end, so the picture may change once Execute has returned.
    count_.Cancel(); // its answer has nobody to read it any more
    if (answer != QDialog::Accepted) {
        return false;
    }
    settings_.Today = Shown();
    return true;
}

void TodayPageDialog::Show(const TodayChoice& choice) {
    {
        // The page is counted once, for the whole choice, not for each control set.
        const QSignalBlocker blockers[] = {
            QSignalBlocker(On),         QSignalBlocker(Merge),   QSignalBlocker(Fragment),
            QSignalBlocker(SizeKind),   QSignalBlocker(Width),   QSignalBlocker(Scale),
            QSignalBlocker(Cell),       QSignalBlocker(Colours), QSignalBlocker(Dither),
            QSignalBlocker(BudgetKind), QSignalBlocker(Budget),  QSignalBlocker(Decoration),
            QSignalBlocker(AltText)};
        ShowControls(choice);
    }
    // The blocked signals ran no update, so the dependent controls and the page size are brought
    // in line here.
    UpdateStates();
}

void TodayPageDialog::ShowControls(const TodayChoice& choice) {
    On->setChecked(choice.on);
    Merge->setChecked(choice.page.merge);
    Fragment->setChecked(choice.page.fragment);
    const conversion::PageShaping& shaping = choice.shaping;
    // A scale wins over a width if both are set; Shown sets at most one of them.
    SizeKind->setCurrentIndex(shaping.scale ? kScale : shaping.width ? kWidth : kAsItIs);
    // With no width chosen, the box starts at the open picture's own width, held to the box's
    // range: with no picture open, 0 becomes 1.
    Width->setValue(shaping.width.value_or(picture_.GetPicture().Width()));
    Scale->setValue(shaping.scale.value_or(1.0));
    Cell->setValue(choice.page.cell);
    Colours->setValue(shaping.colours.value_or(kAllColours));
    Dither->setChecked(shaping.dither);
    // Only the number is kept, so 92,160 typed under Other comes back as the e-mail entry. An
    // absent budget compares unequal.
    const bool email = shaping.budget == std::uint64_t{kEmailBytes};
    BudgetKind->setCurrentIndex(!shaping.budget ? kNoBudget : email ? kEmail : kOtherBudget);
    Budget->setValue(static_cast<int>(shaping.budget.value_or(kEmailBytes)));
    // alt has three states: no value stands for the picture's file name, an empty string for
    // decoration, and other text for itself.
    Decoration->setChecked(choice.page.alt && choice.page.alt->empty());
    AltText->setText(QString::fromStdString(choice.page.alt.value_or("")));
}

TodayChoice TodayPageDialog::Shown() const {
    TodayChoice choice;
    choice.on = On->isChecked();
    choice.page.merge = Merge->isChecked();
    choice.page.fragment = Fragment->isChecked();
    choice.page.cell = Cell->value();
    conversion::PageShaping& shaping = choice.shaping;
    if (SizeKind->currentIndex() == kWidth) {
        shaping.width = Width->value();
    } else if (SizeKind->currentIndex() == kScale) {
        shaping.scale = Scale->value();
    }
    // Dither is kept only with a colour limit; a tick left in the disabled box is dropped.
    if (Colours->value() != kAllColours) {
        shaping.colours = Colours->value();
        shaping.dither = Dither->isChecked();
    }
    if (BudgetKind->currentIndex() == kEmail) {
        shaping.budget = kEmailBytes;
    } else if (BudgetKind->currentIndex() == kOtherBudget) {
        shaping.budget = static_cast<std::uint64_t>(Budget->value());
    }
    // Decoration beats text still standing in the disabled edit. An empty edit without it leaves
    // alt with no value, so "" is stored for decoration alone.
    if (Decoration->isChecked()) {
        choice.page.alt = "";
    } else if (!AltText->text().isEmpty()) {
        choice.page.alt = AltText->text().toStdString();
    }
    return choice;
}

void TodayPageDialog::UpdateStates() {
    Width->setVisible(SizeKind->currentIndex() == kWidth);
    Scale->setVisible(SizeKind->currentIndex() == kScale);
    Dither->setEnabled(Colours->value() != kAllColours);
    Budget->setVisible(BudgetKind->currentIndex() == kOtherBudget);
    AltText->setEnabled(!Decoration->isChecked());
    ShowPageSize(CountedAtOnce());
}

// The open picture and the shaped one must both be within the limit, so a 2000 x 1000 picture
// waits for the Count button even when scaled down. One of 1024 x 1024 at its own size, 1,048,576
// pixels, just passes with all colours, but not with 16, where the limit is 262,144.
bool TodayPageDialog::CountedAtOnce() const {
    const Picture& picture = picture_.GetPicture();
    const std::int64_t most =
        Colours->value() == kAllColours ? kCountedAtOnce : kCountedAtOnceWithColours;
    // Widened before multiplying: 65,535 x 65,535 is 4,294,836,225, more than a 32-bit int holds.
    if (std::int64_t{picture.Width()} * picture.Height() > most) {
        return false;
    }
    try {
        return conversion::ShapedPixels(picture.Width(), picture.Height(), Shown().shaping) <= most;
    } catch (const Error&) {
        return true; // at once: the count says why there is no page
    }
}

// The size of the page the choice makes of the open picture, or how to have it counted.
void TodayPageDialog::ShowPageSize(bool counting) {
    const Picture& picture = picture_.GetPicture();
    if (picture.Width() == 0 || picture.Height() == 0) {
        // Cancel also drops an answer already queued, which would otherwise overwrite the text set
        // next.
        count_.Cancel();
        PageSize->setText(QStringLiteral("No picture open"));
        Count->setEnabled(false);
        return;
    }
    // Pressing Count disables the button until a later change leaves the page uncounted again.
    Count->setEnabled(!counting);
    if (!counting) {
        count_.Cancel();
        PageSize->setText(QStringLiteral("Not counted yet"));
        return;
    }
    TodayChoice choice = Shown();
    // Shown leaves the name unset; it is filled in here so that the count includes the title's
    // bytes.
    choice.page.name = settings_.SourceFile;
    PageSize->setText(QStringLiteral("Counting ..."));
    // Start cancels the count before it and copies the choice for its thread, but only refers to
    // the picture. The On box plays no part: the size is shown even while the page is off.
    count_.Start(picture_, choice);
}

} // namespace quiltor::ui
