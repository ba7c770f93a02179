/*
 * Turns a label into a QVariantMap and fills a label from such a map, so a label's look, links and
 * text can be stored and restored. The two methods share string keys, and a key has to be spelled
 * the same in both. Links go through their own encode and decode and travel as a list of nested
 * maps. Reading starts from commonInit, overlays the keys that are present and sets the text last,
 * when the other fields are already in place.
 */
#include "WQQelAttributedLabel.h"

// MARK: - archiving

QVariantMap WQQelAttributedLabel::encode() const {
    QVariantList links;
    for (const auto& link : m_linkModels) {
        links.append(link->encode());
    }
    // Writes the insets in the order top, left, bottom, right, for example "{1, 2, 3, 4}". decode
    // splits this string by position, so the order and the commas are part of the format.
    const auto insetsString = [](UIEdgeInsets insets) {
        return QStringLiteral("{%1, %2, %3, %4}")
            .arg(insets.top)
            .arg(insets.left)
            .arg(insets.bottom)
            .arg(insets.right);
    };
    QVariantMap archive{
        {"enabledTextCheckingTypes", QVariant::fromValue(quint64(m_enabledTextCheckingTypes))},
        {"linkModels", links},
        {"linkAttributes", m_linkAttributes},
        {"activeLinkAttributes", m_activeLinkAttributes},
        {"inactiveLinkAttributes", m_inactiveLinkAttributes},
        {"shadowRadius", m_shadowRadius},
        {"highlightedShadowRadius", m_highlightedShadowRadius},
        {"highlightedShadowOffset", m_highlightedShadowOffset},
        {"highlightedShadowColor", m_highlightedShadowColor},
        {"kern", m_kern},
        {"firstLineIndent", m_firstLineIndent},
        {"lineSpacing", m_lineSpacing},
        {"lineHeightMultiple", m_lineHeightMultiple},
        {"textInsets", QVariant::fromValue(m_textInsets)},
        {"verticalAlignment", m_verticalAlignment},
        {"truncationTokenString", m_truncationTokenString},
        {"linkBackgroundEdgeInset", insetsString(m_linkBackgroundEdgeInset)},
        {"text", text()},
    };
    // The key is left out when there is no attributed text, and its absence is what sends decode
    // to the plain "text" entry.
    if (m_attributedText) {
        archive["attributedText"] = QVariant::fromValue(*m_attributedText);
    }
    return archive;
}

void WQQelAttributedLabel::decode(const QVariantMap& archive) {
    // Runs before the keys are read, so a field whose key is missing keeps what this call left in
    // it. Called later, it could overwrite restored values.
    commonInit();
    // Numbers come back at single precision, as they were first archived.
    const auto number = [&](const char* key) { return double(archive.value(key).toFloat()); };
    if (archive.contains("enabledTextCheckingTypes")) {
        setEnabledTextCheckingTypes(archive.value("enabledTextCheckingTypes").toULongLong());
    }
    if (archive.contains("linkAttributes")) {
        m_linkAttributes = archive.value("linkAttributes").toMap();
    }
    if (archive.contains("activeLinkAttributes")) {
        m_activeLinkAttributes = archive.value("activeLinkAttributes").toMap();
    }
    if (archive.contains("inactiveLinkAttributes")) {
        m_inactiveLinkAttributes = archive.value("inactiveLinkAttributes").toMap();
    }
    if (archive.contains("linkModels")) {
        for (const QVariant& link : archive.value("linkModels").toList()) {
            // Appending keeps the stored order, which matters because linkAtCharacterIndex
            // searches from the end and lets the later of two overlapping links win.
            m_linkModels.append(WQQelAttributedLabelLink::decode(link.toMap()));
        }
    }
    // Pairs a key with the address of the field it fills. The braced list needs one element type,
    // so a field added here must have the same type as the others.
    for (const auto& [key, field] :
         {std::pair{"shadowRadius", &m_shadowRadius},
          std::pair{"highlightedShadowRadius", &m_highlightedShadowRadius}, std::pair{"kern", &m_kern},
          std::pair{"firstLineIndent", &m_firstLineIndent}, std::pair{"lineSpacing", &m_lineSpacing},
          std::pair{"minimumLineHeight", &m_minimumLineHeight},
          std::pair{"maximumLineHeight", &m_maximumLineHeight},
          std::pair{"lineHeightMultiple", &m_lineHeightMultiple}}) {
        if (archive.contains(key)) {
            *field = number(key);
        }
    }
    if (archive.contains("highlightedShadowOffset")) {
        m_highlightedShadowOffset = archive.value("highlightedShadowOffset").toSizeF();
    }
    if (archive.contains("highlightedShadowColor")) {
        m_highlightedShadowColor = archive.value("highlightedShadowColor").value<QColor>();
    }
    if (archive.contains("textInsets")) {
        m_textInsets = archive.value("textInsets").value<UIEdgeInsets>();
    }
    if (archive.contains("verticalAlignment")) {
        m_verticalAlignment = archive.value("verticalAlignment").toInt();
    }
    if (archive.contains("truncationTokenString")) {
        m_truncationTokenString = archive.value("truncationTokenString").toString();
    }
    if (archive.contains("linkBackgroundEdgeInset")) {
        QString insets = archive.value("linkBackgroundEdgeInset").toString();
        insets.remove('{').remove('}');
        const QStringList parts = insets.split(',');
        if (parts.size() == 4) {
            m_linkBackgroundEdgeInset = {parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble(),
                                         parts[3].toDouble()};
        }
    }
    // The attributed text wins over "text", which encode writes beside it in the same archive.
    if (archive.contains("attributedText")) {
        setAttributedText(archive.value("attributedText").value<RichAttributedString>());
    } else if (archive.contains("text")) {
        setText(archive.value("text").toString());
    }
}
