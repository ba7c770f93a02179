#pragma once

#include "Utf8Stream.h"

#include <QtGlobal>

#include <deque>
#include <optional>
#include <vector>

// Follows the frame headers of the bytes a WebSocket client sends, a piece at a time however the
// stream is cut, and skips each payload by its length, looking only at the status code of a close
// frame and at the text of a text message. A client must mask every frame it sends, set none of
// the reserved bits (no extension is agreed), and may close only with a code RFC 6455 lets it
// send; the first frame that breaks one of these ends the reading. So does the first binary
// message (the server speaks text only), and the first byte of a text message that no byte
// after it could make valid UTF-8, as soon as it comes, inside a frame or between two.
class ClientFrameReader {
public:
    // Takes the next bytes of the stream; false from the first frame it refuses on.
    bool read(const char* data, qsizetype size);
    // Where, in the bytes of the last read(), text frames began: their first byte (flags and
    // opcode, never masked) is there.
    [[nodiscard]] const std::vector<qsizetype>& textFrameStarts() const { return m_textStarts; }
    [[nodiscard]] bool failed() const { return m_failed; }
    // The code of the close frame that ended the reading, when one did.
    [[nodiscard]] std::optional<int> refusedCloseCode() const { return m_refusedCloseCode; }
    // Whether a binary message ended the reading.
    [[nodiscard]] bool refusedBinary() const { return m_refusedBinary; }
    // Whether text that is not UTF-8 ended the reading.
    [[nodiscard]] bool refusedText() const { return m_refusedText; }
    // How many of the bytes read so far belong to frames known to be masked: all of them but a
    // header whose mask bit has not come yet, and nothing from an unmasked frame on.
    [[nodiscard]] quint64 cleared() const;
    // The reader of the frames has gone as far as `position` (a count of bytes read): what came
    // before is forgotten.
    void passed(quint64 position);
    // How many of the bytes read so far end whole frames, so that a reader handed no more never
    // waits inside a frame: all of them but the frame under way, and that one too when it
    // announces more than gatherLimit payload bytes (it is handed on as it comes).
    [[nodiscard]] quint64 wholeFrames(quint64 gatherLimit) const;
    // The bytes read of the frame that begins at the last position passed; 0 when none does.
    [[nodiscard]] quint64 nextFrameBytes() const;
    // How many bytes from the last position passed to the end of the frame it falls in; 0 when a
    // frame begins there. Without the frame's end read yet, all that was read past it.
    [[nodiscard]] quint64 restOfFrame() const;
    // Whether a frame ends past the last position passed, read whole: the reader can finish a
    // frame without anything more coming.
    [[nodiscard]] bool frameEndAhead() const;

private:
    enum class Step { First, Second, Length, Rest };

    // Reads the mask key, then looks at what of the payload it must.
    qsizetype readRest(const char* data, qsizetype size);
    // The close's status code, once its two bytes have come.
    void takeCloseCode(const unsigned char* payload, qsizetype size);
    void takeText(const unsigned char* payload, qsizetype size);
    void endFrame();

    Step m_step = Step::First;
    bool m_failed = false;
    quint64 m_read = 0;
    quint64 m_headerStart = 0;
    int m_lengthBytes = 0; // of the extended payload length, still to come
    quint64 m_length = 0;
    quint64 m_rest = 0; // mask key and payload bytes still to come
    quint64 m_passed = 0;
    std::vector<qsizetype> m_textStarts;
    bool m_fin = false;         // the frame under way ends its message
    bool m_close = false;       // the frame under way is a close
    bool m_textFrame = false;   // the frame under way carries text
    bool m_textMessage = false; // a text message is under way, begun by an earlier frame
    unsigned char m_mask[4]{};  // the frame's mask key, as it comes
    int m_maskBytes = 0;
    quint64 m_payloadRead = 0;      // of the frame under way
    unsigned char m_closeCode[2]{}; // the close's status code, unmasked, as it comes
    Utf8Stream m_text;
    std::optional<int> m_refusedCloseCode;
    bool m_refusedBinary = false;
    bool m_refusedText = false;
    std::deque<quint64> m_frameStarts; // of the frames read, from m_passed on
};
