#include "ui/viewport/ViewportStatusCards.h"

#include "core/models/LogStore.h"
#include "core/models/RequestHub.h"
#include "core/models/SidebarFormat.h"
#include "ui/design/BrandColors.h"
#include "ui/design/BrandMetrics.h"
#include "ui/design/BrandPalette.h"
#include "ui/design/BusyIndicator.h"
#include "ui/design/ButtonStyles.h"
#include "ui/design/SectionLabel.h"
#include "ui/design/StyledButton.h"
#include "ui/design/TextMetrics.h"
#include "ui/viewport/ViewportFormat.h"
#include "ui/viewport/ViewportIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace brisvane {
namespace {

void colour(QWidget* widget, const AdaptiveColor& color) {
    Brand::tint(widget, QPalette::WindowText, color);
    Brand::tint(widget, QPalette::Text, color);
}

} // namespace

ViewportErrorCard::ViewportErrorCard(QWidget* parent)
    : FloatingCard(14, parent) {
    auto* stack = new QVBoxLayout(this);
    // The card's own padding is already there: the message is as wide as it is measured.
    stack->setContentsMargins(2, 0, 2, 0);
    stack->setSpacing(0);
    title_ = new SectionLabel(QString(), this);
    title_->setColor(Brand::statusError.resolved());
    stack->addWidget(title_);
    stack->addSpacing(10);
    message_ = new QLabel(this);
    message_->setFont(Brand::Typeface::body());
    message_->setTextFormat(Qt::RichText);
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    colour(message_, Brand::textSecondary);
    stack->addWidget(message_);
    stack->addSpacing(12);
    auto* show =
        new StyledButton(std::make_unique<BrandButtonStyle>(BrandButtonStyle::Kind::secondary),
                         ButtonLabel(QStringLiteral("Show in log")), this);
    show->setCheckable(false);
    show->setToolTip(QStringLiteral("Open the log filtered to errors"));
    connect(show, &QAbstractButton::clicked, this, [] {
        RequestHub::shared().post(RequestName::showLogRequested,
                                  QVariant::fromValue(LogStore::Level::error));
    });
    stack->addWidget(show, 0, Qt::AlignLeft);
    setFixedWidth(380 + 2 * 14);
}

void ViewportErrorCard::setFailure(const QString& stage, const QString& message) {
    title_->setText(QString::fromStdString(ViewportFormat::errorTitle(stage.toStdString())));
    // At most eight lines as wrapped at the card's width; the rest stays in the log.
    const QFont& font = Brand::Typeface::body();
    shownMessage_ = elidedToLines(font, message, maxMessageLines, Qt::ElideRight, messageWidth);
    message_->setText(lineSpacedHtml(plainAsHtml(shownMessage_), font, messageLineSpacing));
    message_->setToolTip(message);
    // A wrapped label reports the height of a narrower width; size it for the card's own. The
    // earlier fixed height goes first: a label never reports less than its minimum.
    message_->setMinimumHeight(0);
    message_->setMaximumHeight(QWIDGETSIZE_MAX);
    message_->setFixedHeight(message_->heightForWidth(messageWidth));
    adjustSize();
}

QString ViewportErrorCard::titleText() const {
    return title_->displayText();
}

QString ViewportErrorCard::messageText() const {
    return shownMessage_;
}

int ViewportErrorCard::messageHeight() const {
    return message_->maximumHeight(); // fixed to the wrapped text's height
}

ViewportLoadingCard::ViewportLoadingCard(QWidget* parent)
    : FloatingCard(12, parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(12, 12, 12, 12);
    line->setSpacing(10);
    line->addWidget(new BusyIndicator(16, this));
    label_ = new QLabel(this);
    label_->setFont(Brand::Typeface::bodyMedium());
    colour(label_, Brand::textPrimary);
    line->addWidget(label_, 1);
    setMaximumWidth(420);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ViewportLoadingCard::setFileName(const QString& fileName) {
    text_ = QString::fromStdString(SidebarFormat::loadingMessage(fileName.toStdString()));
    setAccessibleName(text_);
    label_->setText(text_);
    adjustSize();
    elide();
}

void ViewportLoadingCard::resizeEvent(QResizeEvent* event) {
    FloatingCard::resizeEvent(event);
    elide();
}

void ViewportLoadingCard::elide() {
    const int room = std::max(0, 420 - 12 * 2 - 16 - 10);
    label_->setText(label_->fontMetrics().elidedText(text_, Qt::ElideMiddle, room));
}

ViewportNoticeCard::ViewportNoticeCard(QWidget* parent)
    : FloatingCard(10, parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(10, 10, 10, 10);
    line->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(
        viewportIcon(ViewportIcon::warning, Brand::statusWarning.resolved()).pixmap(16, 16));
    line->addWidget(icon);
    label_ = new QLabel(this);
    label_->setFont(Brand::Typeface::body());
    label_->setWordWrap(true);
    colour(label_, Brand::textPrimary);
    line->addWidget(label_, 1);
    setMaximumWidth(460);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ViewportNoticeCard::setText(const QString& text) {
    text_ = text;
    // One line when it fits the card's 460 points, else wrapped at that width onto at most two
    // lines, shortened in the middle.
    const int room = 460 - 2 * 10 - 16 - 8;
    label_->setText(elidedToLines(label_->font(), text, 2, Qt::ElideMiddle, room));
    label_->setMinimumWidth(std::min(textWidth(label_->font(), text) + 1, room));
    setAccessibleName(text);
    adjustSize();
}

QString ViewportNoticeCard::shownText() const {
    return label_->text();
}

} // namespace brisvane
