#pragma once

#include "RichAttributedString.h"
#include "TextCheckingResult.h"

#include <functional>
#include <memory>
#include <optional>

class WQQelAttributedLabel;
class WQQelAttributedLabelLink;
using WQQelAttributedLabelLinkPtr = std::shared_ptr<WQQelAttributedLabelLink>;

// One link of a label: what it points at (the result, with its range in the text), its normal,
// pressed and dimmed styles, its spoken value and, optionally, its own tap and long-press handlers.
// Records are compared by identity.
class WQQelAttributedLabelLink {
public:
    using Block = std::function<void(WQQelAttributedLabel* label, const WQQelAttributedLabelLinkPtr& link)>;

    WQQelAttributedLabelLink(std::optional<TextAttributes> attributes,
                             std::optional<TextAttributes> activeAttributes,
                             std::optional<TextAttributes> inactiveAttributes,
                             std::optional<TextCheckingResult> textCheckingResult);
    // Takes the label's three link styles.
    WQQelAttributedLabelLink(const WQQelAttributedLabel* label,
                             std::optional<TextCheckingResult> textCheckingResult);

    [[nodiscard]] const std::optional<TextCheckingResult>& result() const { return m_result; }
    [[nodiscard]] TextRange range() const {
        return m_result ? m_result->range : TextRange{TextRange::kNotFound, 0};
    }
    [[nodiscard]] const std::optional<TextAttributes>& attributes() const { return m_attributes; }
    [[nodiscard]] const std::optional<TextAttributes>& activeAttributes() const { return m_activeAttributes; }
    [[nodiscard]] const std::optional<TextAttributes>& inactiveAttributes() const {
        return m_inactiveAttributes;
    }

    // The spoken value; when empty it is derived once from the result (date, phone number, URL).
    [[nodiscard]] QString accessibilityValue();
    void setAccessibilityValue(const QString& value) { m_accessibilityValue = value; }

    [[nodiscard]] const Block& linkTapBlock() const { return m_linkTapBlock; }
    void setLinkTapBlock(Block block) { m_linkTapBlock = std::move(block); }
    [[nodiscard]] const Block& linkLongPressBlock() const { return m_linkLongPressBlock; }
    void setLinkLongPressBlock(Block block) { m_linkLongPressBlock = std::move(block); }

    // The keys "result", "attributes", "activeAttributes", "inactiveAttributes", "accessibilityValue".
    [[nodiscard]] QVariantMap encode();
    [[nodiscard]] static WQQelAttributedLabelLinkPtr decode(const QVariantMap& archive);

private:
    std::optional<TextCheckingResult> m_result;
    std::optional<TextAttributes> m_attributes;
    std::optional<TextAttributes> m_activeAttributes;
    std::optional<TextAttributes> m_inactiveAttributes;
    QString m_accessibilityValue;
    Block m_linkTapBlock;
    Block m_linkLongPressBlock;
};
