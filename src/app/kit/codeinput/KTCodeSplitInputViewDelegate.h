#pragma once

class KTCodeSplitInputView;

class KTCodeSplitInputViewDelegate {
public:
    virtual ~KTCodeSplitInputViewDelegate() = default;
    // After each change of the entered text.
    virtual void codeSplitInputViewTextChanged(KTCodeSplitInputView* view) = 0;
};
