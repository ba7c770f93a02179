# The rich text label: attributed text, its layout model (frames) and the label on top of it.
set(LANXU_UIKIT_RICHTEXT_SOURCES
    richtext/RichAttributedString.cpp
    richtext/RichTextDocument.cpp
    richtext/RichTextFrame.cpp
    richtext/ShadowBlur.cpp
    richtext/TextCheckingResult.cpp
    richtext/WQQelAttributedLabel.cpp
    richtext/WQQelAttributedLabelAccessibility.cpp
    richtext/WQQelAttributedLabelArchiving.cpp
    richtext/WQQelAttributedLabelDrawing.cpp
    richtext/WQQelAttributedLabelTouches.cpp
    richtext/WQQelAttributedLabelLink.cpp)
