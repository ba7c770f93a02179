#pragma once

#include <QImage>
#include <QString>

// What a caller wants shared to the outside messaging app.
struct RVShareContentItem {
    enum ContentType { Text = 0, Image = 1, Music = 2, Video = 3, WebPage = 4, MiniProgram = 5 };

    int contentType = Text;
    QString shareTitle; // the card's title; a text share's text
    QString shareDescription;
    QImage thumbImage;       // every kind but image
    QImage bigImage;         // an image share's picture; a mini-program card's cover
    QString shareUrl;        // a web page; a mini-program card's fallback page
    QString userName;        // the mini program's account id
    QString miniProgramPath; // the page inside the mini program
};
