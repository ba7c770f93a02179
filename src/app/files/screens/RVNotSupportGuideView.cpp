#include "RVNotSupportGuideView.h"

#include "ImageAssets.h"
#include "RVButton.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"

namespace {

constexpr int kSide = 15;
constexpr int kGap = 15;
constexpr int kPictureTop = 10;

QLabel* richLabel(const QString& html, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setFont(UIFontCustomFont::systemFontOfSize(14));
    label->setText(html);
    return label;
}

} // namespace

RVNotSupportGuideView::RVNotSupportGuideView(QWidget* parent) : QWidget(parent) {
    setupViews();
}

void RVNotSupportGuideView::setupViews() {
    m_introLabel =
        richLabel(QStringLiteral("<span style='color:#8E8E93'>当前文件暂不支持在线预览，您可通过</span>"
                                 "<span style='color:#18B4ED'>点击下载</span>"
                                 "<span style='color:#8E8E93'>以下推荐的软件后再尝试打开该文件</span>"),
                  this);
    m_introLabel->setAccessibleName(
        QStringLiteral("当前文件暂不支持在线预览，您可通过点击下载以下推荐的软件后再尝试打开该文件"));
    m_kingBtn = new RVButton(this);
    m_kingBtn->setBackgroundImage(ImageAssets::image(QStringLiteral("btn_fileReview_king")));
    m_kingBtn->setAccessibleName(QStringLiteral("下载文件全能王"));
    connect(m_kingBtn, &QAbstractButton::clicked, this, [this] { appBtnClicked(0); });
    m_zipBtn = new RVButton(this);
    m_zipBtn->setBackgroundImage(ImageAssets::image(QStringLiteral("btn_fileReview_izip")));
    m_zipBtn->setAccessibleName(QStringLiteral("下载解压工具"));
    connect(m_zipBtn, &QAbstractButton::clicked, this, [this] { appBtnClicked(1); });
    m_stepsLabel = richLabel(QStringLiteral("<span style='color:#8E8E93'>操作步骤：</span><br>"
                                            "成功下载软件后，点击当前页面左下角\""
                                            "<span style='color:#18B4ED'>用其他应用打开</span>"
                                            "\",选择下载好的软件即可预览。如下图："),
                             this);
    m_stepsLabel->setAccessibleName(QStringLiteral(
        "操作步骤：成功下载软件后，点击当前页面左下角\"用其他应用打开\",选择下载好的软件即可预览。如下图："));
    m_guideView = new UIImageView(ImageAssets::image(QStringLiteral("pic_fileReview_guide")), this);
    m_guideView->setContentMode(UIViewContentMode::ScaleAspectFit);
}

void RVNotSupportGuideView::appBtnClicked(int tag) {
    if (m_jumpAppsoreHandle) {
        m_jumpAppsoreHandle(tag);
    }
}

int RVNotSupportGuideView::heightForWidth(int width) const {
    const int inner = std::max(1, width - 2 * kSide);
    const int buttonWidth = std::max(1, (inner - kGap) / 2);
    const QSize buttonImage =
        ImageAssets::image(QStringLiteral("btn_fileReview_king")).size() / ImageAssets::kPixelRatio;
    const int buttonHeight =
        buttonImage.width() > 0 ? buttonImage.height() * buttonWidth / buttonImage.width() : 56;
    const QSize picture =
        ImageAssets::image(QStringLiteral("pic_fileReview_guide")).size() / ImageAssets::kPixelRatio;
    const int pictureHeight = picture.width() > 0 ? picture.height() * inner / picture.width() : 0;
    return kSide + m_introLabel->heightForWidth(inner) + kGap + buttonHeight + kGap +
           m_stepsLabel->heightForWidth(inner) + kPictureTop + pictureHeight + kSide;
}

void RVNotSupportGuideView::resizeEvent(QResizeEvent*) {
    const int inner = std::max(1, width() - 2 * kSide);
    int y = kSide;
    const int introHeight = m_introLabel->heightForWidth(inner);
    m_introLabel->setGeometry(kSide, y, inner, introHeight);
    y += introHeight + kGap;
    const int buttonWidth = std::max(1, (inner - kGap) / 2);
    const QSize buttonImage =
        ImageAssets::image(QStringLiteral("btn_fileReview_king")).size() / ImageAssets::kPixelRatio;
    const int buttonHeight =
        buttonImage.width() > 0 ? buttonImage.height() * buttonWidth / buttonImage.width() : 56;
    m_kingBtn->setGeometry(kSide, y, buttonWidth, buttonHeight);
    m_zipBtn->setGeometry(kSide + buttonWidth + kGap, y, buttonWidth, buttonHeight);
    y += buttonHeight + kGap;
    const int stepsHeight = m_stepsLabel->heightForWidth(inner);
    m_stepsLabel->setGeometry(kSide, y, inner, stepsHeight);
    y += stepsHeight + kPictureTop;
    m_guideView->setGeometry(kSide, y, inner, std::max(0, height() - y - kSide));
}
