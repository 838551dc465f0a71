#pragma once

#include "MediaPlayer.h"
#include "ui_Kavelodisp.h"

#include <QPoint>
#include <QWidget>

class QAction;

// The video window: the surface the movie is drawn on, and its control
// surface (click, double-click, right-button scrub, keys).
class TForm2 : public QWidget, public Ui::TForm2 {
    Q_OBJECT

public:
    // player and snd1 belong to the list window; place is where it saved this window.
    TForm2(MediaPlayer& player, const QAction& snd1, QPoint place);

    void FormCreate();
    void FormClose();

    bool Dragging = false;
    int DragX = 0;
    int DragPos = 0;

private:
    MediaPlayer& MPlay1;
    const QAction& Snd1;
    QPoint m_place;
};
