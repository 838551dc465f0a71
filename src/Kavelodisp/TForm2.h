#pragma once

#include "MediaPlayer.h"

#include <QPoint>
#include <QWidget>
#include <memory>

class QAction;
namespace Ui {
class TForm2;
}

// The video window: the surface the movie is drawn on, and its control
// surface (click, double-click, right-button scrub, keys).
class TForm2 : public QWidget {
    Q_OBJECT

public:
    // player and snd1 belong to the list window; place is where it saved this window.
    TForm2(MediaPlayer& player, const QAction& snd1, QPoint place);
    ~TForm2() override;

    void FormCreate();
    void FormClose();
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

    bool Dragging = false;
    int DragX = 0;
    int DragPos = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The parts described in Kavelodisp.ui.
    std::unique_ptr<Ui::TForm2> ui;
    MediaPlayer& MPlay1;
    const QAction& Snd1;
    QPoint m_place;
    // A left press on the panel that the next left release turns into a click.
    bool m_leftPressed = false;
};
