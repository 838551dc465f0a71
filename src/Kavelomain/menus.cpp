// SPDX-License-Identifier: GPL-3.0-or-later
#include "Kavelomain/TForm1.h"
#include "ui_Kavelomain.h"

#include "core/Options.h"
#include "system/VirtualKeys.h"
#include "widgets/Guarded.h"
#include "widgets/WindowPlace.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <array>

namespace kavelo {

namespace {

// Hands the list's key presses to ListBox1KeyDown before the list's own
// handling, and starts the selected entry on a left double-click anywhere in
// the list. A press below the entries leaves the selection as it is, and so
// does a right-button press: that button only opens the context menu.
class ListBoxEvents final : public QObject {
public:
    ListBoxEvents(TForm1& form, QAbstractItemView* list)
        : QObject(&form), m_form(form), m_list(list), m_viewport(list->viewport())
    {
        m_list->installEventFilter(this);
        m_viewport->installEventFilter(this);
    }

    // Compares with the pointers kept at the start: the last events come
    // while the list is being destroyed, when it must not be called.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_list && event->type() == QEvent::KeyPress) {
            const auto* press = static_cast<QKeyEvent*>(event);
            int key = virtualKey(press->key());
            const int shift = shiftState(press->modifiers());
            guarded([&] { m_form.ListBox1KeyDown(key, shift); });
            return false;
        }
        if (watched != m_viewport
            || (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick))
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton)
            guarded([this] { m_form.ListBox1DblClick(); });
        if (mouse->button() == Qt::RightButton)
            return true;
        if (!m_list->indexAt(mouse->position().toPoint()).isValid()) {
            m_list->setFocus(Qt::MouseFocusReason);
            return true;
        }
        return false;
    }

private:
    TForm1& m_form;
    QAbstractItemView* const m_list;
    QObject* const m_viewport;
};

} // namespace

void TForm1::bindCommands()
{
    const auto bind = [this](QAction* item, void (TForm1::*handler)()) {
        connect(item, &QAction::triggered, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    for (QAction* item : {ui->Open1, ui->Open2})
        bind(item, &TForm1::Open1Click);
    for (QAction* item : {ui->Delete1, ui->Delete2})
        bind(item, &TForm1::Delete1Click);
    for (QAction* item : {ui->DelAll1, ui->DelAll2})
        bind(item, &TForm1::DelAll1Click);
    for (QAction* item : {ui->Up1, ui->Up2})
        bind(item, &TForm1::Up1Click);
    for (QAction* item : {ui->Down1, ui->Down2})
        bind(item, &TForm1::Down1Click);
    for (QAction* item : {ui->Hide1, ui->Hide2, ui->HideList1})
        bind(item, &TForm1::Hide1Click);
    bind(ui->DispHide1, &TForm1::DispHide1Click);
    for (QAction* item : {ui->Exit1, ui->Exit2, ui->Exit3})
        bind(item, &TForm1::Exit1Click);

    new ListBoxEvents(*this, ui->ListBox1);
    connect(ui->ListBox1, &QWidget::customContextMenuRequested, this,
            [this](QPoint place) { ui->PopupMenu1->popup(ui->ListBox1->viewport()->mapToGlobal(place)); });
    connect(&Timer1, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(); }); });
}

void TForm1::mirrorOptions()
{
    const std::array<std::pair<Option, QAction*>, optionCount> items{
        {{Option::Next1, ui->Next1}, {Option::Rep1, ui->Rep1}, {Option::Snd1, ui->Snd1}, {Option::Disp1, ui->Disp1}}};
    for (const auto& [option, item] : items) {
        item->setChecked(m_options[option]);
        // Qt flips the check mark itself.
        connect(item, &QAction::toggled, this, [this, option](bool on) { guarded([&] { m_options.set(option, on); }); });
    }
    connect(&m_options, &Options::changed, this, [items](Option option, bool on) {
        for (const auto& [itemOption, item] : items)
            if (itemOption == option)
                item->setChecked(on);
    });
}

void TForm1::Hide1Click()
{
    if (!isVisible()) {
        showInFront(this);
    } else if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // No icon could bring a hidden window back; the taskbar or the window list gives back a minimized one.
        showMinimized();
    } else {
        m_frameWhenHidden = frameBounds(*this);
        hide();
    }
}

void TForm1::DispHide1Click()
{
    emit videoWindowToggled();
}

void TForm1::ListBox1KeyDown(int& key, int shift)
{
    // Alt neither counts nor prevents.
    const bool moving = (shift & (ssShift | ssCtrl)) != 0;
    switch (key) {
    case VK_RETURN:
    case VK_SPACE:
        ListBox1DblClick();
        break;
    case VK_UP:
        if (moving) {
            Up1Click();
            // One past the moved entry: the list's own step that follows brings the selection back onto it.
            selectEntry(selectedIndex() + 1);
        }
        break;
    case VK_DOWN:
        if (moving) {
            Down1Click();
            selectEntry(selectedIndex() - 1);
        }
        break;
    case VK_DELETE:
        Delete1Click();
        break;
    }
}

} // namespace kavelo
