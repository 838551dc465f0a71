// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/PlaybackController.h"
#include "widgets/PlacedWindow.h"
#include "widgets/WindowPlace.h"

#include <QByteArray>
#include <QPoint>
#include <QWidget>
#include <memory>
#include <optional>

namespace Ui {
class TForm2;
}

namespace kavelo {

class IdlePointer;
class Options;

// The video window: the surface the movie is drawn on, and its control
// surface (click, double-click, right-button scrub, keys). It opens with each
// movie, fitted to its picture, and follows the option that hides it.
class TForm2 : public QWidget, public PlacedWindow {
    Q_OBJECT

public:
    // Every command goes through playback; Disp1 of options hides the window.
    TForm2(PlaybackController& playback, const Options& options);
    ~TForm2() override;

    void Panel1Click();
    void Panel1DblClick();
    void Panel1MouseDown(Qt::MouseButton button, int x);
    void Panel1MouseMove(int x);
    void Panel1MouseUp(Qt::MouseButton button);
    // key is a Windows virtual-key code; shift holds bit 0 Shift, bit 1 Alt, bit 2 Ctrl.
    void FormKeyDown(int& key, int shift);

    // The caption exactly as given.
    void setCaption(const QString& caption);
    // Caption "<name> [<position>/<length>]" for the open movie.
    void showProgress(int position, int length);
    // Hidden if shown, else shown in front while a movie is open.
    void showOrHide();
    // What the engine draws the picture into.
    VideoDisplay display() const;
    // The frame to keep: while full screen, or hidden from it, the one from before.
    QRect savedFrame() const override;
    // The place until the first movie; each movie gives the size.
    void restoreFrame(QPoint place, QSize size) override;

    // The right-button scrub.
    PlaybackController::Drag drag() const { return m_playback.drag(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    // Fitted to the movie's picture and captioned with its name; shown unless
    // there is no picture or Disp1 hides it: in front, and given the keyboard
    // where the user started the movie.
    void showOpened(QSize picture, const QByteArray& fullPath, PlaybackController::StartedBy by);
    // After Disp1 changed: the open movie's window hides or shows.
    void followDisp1(bool hidden);
    // F11 and F: full screen, and back.
    void toggleFullScreen();
    // Back to the frame from before full screen; it is kept for a window that hides.
    void leaveFullScreen();

    // The parts described in Kavelodisp.ui.
    std::unique_ptr<Ui::TForm2> ui;
    PlaybackController& m_playback;
    const Options& m_options;
    // The open movie, read only: commands go through m_playback.
    const MediaPlayer& MPlay1;
    // Where the settings put the frame, until the first movie places it there.
    QPoint m_place{0, 0};
    bool m_placed = false;
    // A left press on the panel that the next left release turns into a click.
    bool m_leftPressed = false;
    // What full screen came from; none when the window manager made it full screen.
    std::optional<WindowedFrame> m_beforeFullScreen;
    IdlePointer* m_pointer;
};

} // namespace kavelo
