#pragma once

#include <condition_variable>
#include <mutex>

#include <QString>
#include <QtGlobal>

namespace dravik::batch {

// Bytes this process may still take before the machine or its control group runs short: the
// smaller of what the system reports available and what the process's control group (v1 or v2)
// still allows. Negative when neither can be read.
qint64 AvailableMemoryBytes();

// The processor cores this process may run on (its CPU affinity), at least 1.
int UsableCores();

// What one development of a photograph of RawPixels sensor pixels takes at its peak, on top of
// the program itself: LibRaw's raw and working buffers, the developed image and the encoder,
// measured on photographs of 1 to 24 megapixels with a margin (about 13 bytes a pixel measured,
// 14 counted). Unknown sizes (0) cost a 24-megapixel photograph.
qint64 DevelopmentPeakBytes(qint64 RawPixels);

// The budget a run's developments share out of Available bytes: most of it, the rest left to the
// program's own growth (threads, file buffers); 0 (no limit) when Available is unknown (negative).
qint64 RunMemoryBudget(qint64 Available);

// Developments that fit into Budget bytes at once when each takes PeakBytes, at least 1.
int DevelopmentsThatFit(qint64 Budget, qint64 PeakBytes);

// Lets developments start only while their peaks fit into a budget together. A development that
// alone exceeds the budget still starts, but only when no other one is running: the run goes on
// one photograph at a time instead of stopping. Developments start in the order they asked, so a
// large photograph is not passed over by smaller ones for ever.
class MemoryGate {
public:
    explicit MemoryGate(qint64 Budget) : FBudget(Budget) {}

    // Blocks until Bytes fit beside the developments running; returns at once without a budget.
    void Acquire(qint64 Bytes);
    void Release(qint64 Bytes);
    // The most developments that ran at once, and the most bytes they held together.
    int MostAtOnce() const;
    qint64 MostBytes() const;

private:
    const qint64 FBudget; // 0 or less: no limit
    mutable std::mutex FMutex;
    std::condition_variable FFreed;
    qint64 FHeld = 0;
    int FRunning = 0;
    quint64 FNextTicket = 0; // handed to each Acquire in turn
    quint64 FServing = 0;    // the ticket whose turn it is
    int FMostAtOnce = 0;
    qint64 FMostBytes = 0;
};

// Holds a gate's bytes for one development and gives them back at the end of the scope.
class MemoryGateHold {
public:
    MemoryGateHold(MemoryGate& Gate, qint64 Bytes) : FGate(Gate), FBytes(Bytes) { FGate.Acquire(FBytes); }
    ~MemoryGateHold() { FGate.Release(FBytes); }
    MemoryGateHold(const MemoryGateHold&) = delete;
    MemoryGateHold& operator=(const MemoryGateHold&) = delete;

private:
    MemoryGate& FGate;
    qint64 FBytes;
};

} // namespace dravik::batch
