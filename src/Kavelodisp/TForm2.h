// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MediaPlayer.h"

#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class TForm2;
}

namespace kavelo {

// The video window: the surface the movie is drawn on, and its control
// surface (click, double-click, right-button scrub, keys).
class TForm2 : public QWidget {
    Q_OBJECT

public:
    // The list window owns player, answers closeEndsMovie from its options
    // and saved this window's place.
    TForm2(MediaPlayer& player, std::function<bool()> closeEndsMovie, QPoint place);
    ~TForm2() override;

    void Panel1Click();
    void Panel1DblClick();
    void Panel1MouseDown(Qt::MouseButton button, int x);
    void Panel1MouseMove(int x);
    void Panel1MouseUp(Qt::MouseButton button);
    // key is a Windows virtual-key code; shift holds bit 0 Shift, bit 1 Alt, bit 2 Ctrl.
    void FormKeyDown(int& key, int shift);
    // Seeks to position and plays, as the release of a scrub there does.
    void releaseScrubAt(int position);

    // The caption exactly as given.
    void setCaption(const QString& caption);
    // Caption "<name> [<position>/<length>]" for the open movie.
    void showProgress(int position, int length);

    // The right-button scrub: whether one is under way, the x it started
    // at and the position its release seeks to.
    struct Drag {
        bool Dragging;
        int DragX;
        int DragPos;
    };
    Drag drag() const { return {Dragging, DragX, DragPos}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormClose();

    // The parts described in Kavelodisp.ui.
    std::unique_ptr<Ui::TForm2> ui;
    MediaPlayer& MPlay1;
    const std::function<bool()> m_closeEndsMovie;
    bool Dragging = false;
    int DragX = 0;
    int DragPos = 0;
    QPoint m_place;
    // A left press on the panel that the next left release turns into a click.
    bool m_leftPressed = false;
};

} // namespace kavelo
