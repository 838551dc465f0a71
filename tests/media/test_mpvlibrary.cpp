// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MpvBackend.h"
#include "media/MpvLibrary.h"

#include <QtTest>
#include <clocale>
#include <dlfcn.h>

using namespace kavelo;

namespace {
bool libmpvLoaded()
{
    void* library = ::dlopen("libmpv.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (library)
        ::dlclose(library);
    return library != nullptr;
}
}

// libmpv is not loaded with the program but once its window has been shown,
// before any open asks for it.
class TestMpvLibrary : public QObject {
    Q_OBJECT

private slots:
    void loadedOnceTheWindowIsShown()
    {
        QVERIFY(!libmpvLoaded());
        QWidget window;
        MpvBackend::loadEngineOnceShown(window);
        QTest::qWait(100);
        QVERIFY(!libmpvLoaded());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(libmpvLoaded(), 10000);

        // Its functions work; the engine wants this numeric locale.
        std::setlocale(LC_NUMERIC, "C");
        mpv_handle* mpv = libmpv().create();
        QVERIFY(mpv);
        QCOMPARE(libmpv().initialize(mpv), 0);
        libmpv().terminate_destroy(mpv);
    }
};

QTEST_MAIN(TestMpvLibrary)
#include "test_mpvlibrary.moc"
