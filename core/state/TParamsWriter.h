#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <QString>

#include "state/TEditorParamState.h"
#include "state/TParamsLastUsed.h"

namespace dravik::state {

// Stores photographs' settings in their folders' memory on a thread of its own, so that the
// thread asking never waits for the disk. Stores run one after another in the order asked (two
// stores never touch a data file at once); a store still waiting is replaced by a newer one for
// the same photograph, as only the last settings matter. Each store is the memory's own
// crash-safe rewrite. Landed runs on the writer's thread after each store, with its outcome.
class TParamsWriter {
public:
    struct Store {
        QString Path; // the photograph, a full path
        TEditorParamState State;
        QString PresetID;
    };
    using Landed = std::function<void(const Store& Done, bool Ok)>;

    TParamsWriter(const QString& AppDataDir, Landed OnLanded);
    // Every store asked for lands first.
    ~TParamsWriter();
    TParamsWriter(const TParamsWriter&) = delete;
    TParamsWriter& operator=(const TParamsWriter&) = delete;

    void Post(Store Next);
    // Returns once every store asked for so far has landed.
    void Flush();
    // Nothing waiting or being written (Landed has run for every store).
    bool IsIdle();

    // Tests only: runs on the writer's thread before each store, with the photograph's path.
    static void SetWriteHookForTests(std::function<void(const QString& Path)> Hook);

private:
    void run();

    TParamsLastUsed FMemory; // the writer thread's own
    Landed FLanded;
    std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FIdle;
    std::deque<Store> FQueue;
    bool FWriting = false;
    bool FStop = false;
    std::thread FThread; // last: started after everything it uses
};

} // namespace dravik::state
