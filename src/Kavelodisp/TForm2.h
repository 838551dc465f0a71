// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PlaybackController.h"

#include <QPoint>
#include <QWidget>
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
    // Every command goes through playback; place is where the list window saved this one.
    TForm2(PlaybackController& playback, QPoint place);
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

    // The parts described in Kavelodisp.ui.
    std::unique_ptr<Ui::TForm2> ui;
    PlaybackController& m_playback;
    // The open movie, read only: commands go through m_playback.
    const MediaPlayer& MPlay1;
    QPoint m_place;
    bool m_shownBefore = false;
    // A left press on the panel that the next left release turns into a click.
    bool m_leftPressed = false;
};

} // namespace kavelo
