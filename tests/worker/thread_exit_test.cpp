#include "worker/thread_exit.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>

#include <future>
#include <memory>

using tirven::worker::finish_thread;

namespace {

// Blocks in run() without an event loop until released, as a thread stuck in a model call does.
class StuckThread : public QThread {
public:
    explicit StuckThread(QObject* parent) : QThread(parent) {}
    std::promise<void> release;

protected:
    void run() override { release.get_future().wait(); }
};

}  // namespace

TEST(FinishThread, AThreadWithAnEventLoopEndsAndMayBeDestroyed) {
    QObject owner;
    auto* t = new QThread(&owner);
    t->start();
    EXPECT_TRUE(finish_thread(t, 3000));
    EXPECT_TRUE(t->isFinished());
    EXPECT_EQ(t->parent(), &owner);
}

TEST(FinishThread, AStuckThreadIsLeftRunningAndOutOfItsOwnersHands) {
    tirven::testing::LogCapture logs;
    QPointer<StuckThread> t;
    {
        QObject owner;
        t = new StuckThread(&owner);
        t->setObjectName("kaliteli");
        t->start();
        EXPECT_FALSE(finish_thread(t, 50));
        // Destroying the owner must not destroy the running thread (that would abort the process).
    }
    ASSERT_FALSE(t.isNull());
    EXPECT_TRUE(t->isRunning());
    EXPECT_TRUE(logs.contains("WARNING worker: iş parçacığı kapanışta hâlâ çalışıyor, kendi hâline bırakıldı: kaliteli"));
    t->release.set_value();
    ASSERT_TRUE(t->wait(QDeadlineTimer(5000)));
    delete t.data();
}

TEST(FinishThread, NoThreadIsFinished) {
    EXPECT_TRUE(finish_thread(nullptr));
}
