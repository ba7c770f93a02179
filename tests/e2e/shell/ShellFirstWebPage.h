#pragma once

#include "ShellFixture.h"

// The client's first web page on a real window manager (openbox on a private X display): the
// window keeps its native window and its place, and shows the page. The cases are written once
// here and run by each program that sets Qt up its own way before the application exists.
class ShellFirstWebPage : public ShellFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A page of the platform server pushed on the messages tab of a window the user has moved;
    // the window saved under that name.
    void expectFirstPageKeepsTheWindowWhereTheUserPutIt(const QString& screenshot);
    // A page made before the window's first show joins it later.
    void expectPageMadeBeforeTheWindowIsShownJoinsItInPlace();
};
