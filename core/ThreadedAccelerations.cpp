#include "core/ThreadedAccelerations.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include "core/PairTerms.h"

using namespace pairterms;

int AutomaticThreadCount() {
    int cpus = 0;
#ifdef __linux__
    cpu_set_t mask;
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) cpus = CPU_COUNT(&mask);
#endif
    if (cpus <= 0) cpus = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cpus, 1, MaxStepThreads);
}

namespace {

constexpr int MaxPairs = MaxSlots * (MaxSlots - 1) / 2;

// A row of the triangle holds a slot's pairs with the live slots after it, so the rows shrink
// along it: the first are claimed alone, the small ones at its end together, so that no claim is
// for fewer pairs than this. The last claims of a step are small, and the threads finish together.
constexpr int LeastPairsPerChunk = 8;
// The slots' sums are claimed this many at a time; each costs about a pair's terms.
constexpr int SlotsPerChunk = 4;

// The claim counter is one word: the step (32 bits), the next chunk to claim and the step's number
// of chunks (16 bits each). A thread reads nothing of a step before it has claimed a chunk of it.
struct Claim {
    std::uint32_t step;
    int next;
    int count;
};
constexpr std::uint64_t NextChunk = std::uint64_t{1} << 16;
std::uint64_t Pack(std::uint32_t step, int next, int count) {
    return (std::uint64_t{step} << 32) | (std::uint64_t(next) << 16) | std::uint64_t(count);
}
Claim Unpack(std::uint64_t word) {
    return {static_cast<std::uint32_t>(word >> 32), static_cast<int>((word >> 16) & 0xFFFF),
            static_cast<int>(word & 0xFFFF)};
}
bool Claimable(std::uint64_t word) {
    const Claim c = Unpack(word);
    return c.next < c.count;
}

// How long a thread spins for a hand-off before it sleeps. Waking a sleeping thread takes tens
// of microseconds, a good part of a step; a spinning one answers at once. Each thread adapts its
// own spin between the two bounds: a wait that ends in sleep halves it, a wait that ends while
// spinning doubles it. On a quiet machine the waits inside a step and between the steps of a batch
// run are short and the threads keep spinning; on a busy one, where the thread waited for may not
// be running at all, little time is burnt before sleeping.
constexpr auto LongestSpin = std::chrono::microseconds(200);
constexpr auto ShortestSpin = std::chrono::microseconds(25);

// A slot's column of the triangle lies one row apart per partner, often in lines that the other
// thread has just written: each is asked for this many partners ahead, so that the misses overlap.
constexpr int ColumnPrefetch = 6;
inline void PrefetchTerms(const PairTerms& t) {
    __builtin_prefetch(&t.inv);
    __builtin_prefetch(&t.toJ);
}

// A row's lines were read by every thread for last step's sums: asking for all of them to be
// owned here at once spares each store of the row a wait of its own.
void PrefetchForWriting(const PairTerms* begin, const PairTerms* end) {
    const char* const last = reinterpret_cast<const char*>(end) - 1;
    for (const char* line = reinterpret_cast<const char*>(begin); line <= last; line += 64)
        __builtin_prefetch(line, 1);
    if (begin != end) __builtin_prefetch(last, 1);
}

void ClearAllBut(Accelerations& out, const int (&live)[MaxSlots], int count) {
    int next = 0;
    for (int k = 0; k <= MaxSlots; ++k) {
        if (next < count && live[next] == k) {
            ++next;
            continue;
        }
        out.X[k] = out.Y[k] = out.Z[k] = 0;
    }
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

class ThreadedAccelerations::Team {
public:
    explicit Team(int threads);
    ~Team();
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;

    int Threads() const { return threads_; }
    void Compute(const SimState& sim, LawKind law, const int (&live)[MaxSlots], int count,
                 Accelerations& out);

private:
    void WorkerMain(int index);
    // Claims and works chunks of the current step until none is left to claim.
    void WorkChunks(int index);
    void WorkChunk(int index, int chunk);
    void Plan();
    template <LawKind law>
    void Work(int chunk, int rowChunks);
    template <LawKind law>
    void FormRows(int chunk);
    template <LawKind law>
    void SumSlots(int chunk);

    // Thread `index` waits until ready() holds: it spins for a while, then sleeps until a Wake.
    template <class Ready>
    void Await(int index, Ready ready);
    // After a change that another thread may be waiting for: a thread about to sleep either sees
    // the change or is woken.
    void Wake();

    const int threads_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<bool> quit_{false};
    alignas(64) std::atomic<std::uint64_t> claim_{0};
    alignas(64) std::atomic<int> done_{0};  // chunks of the current step finished
    // Each thread's own spin (see Await) and environment, on a cache line of its own.
    struct alignas(64) Spin {
        std::chrono::steady_clock::duration time = LongestSpin;
        std::uint32_t envStep = 0;  // the step whose floating-point environment this thread has
    };
    Spin spin_[MaxStepThreads];

    // The job of the current step: written by the caller before the claim counter moves to it,
    // read-only until every chunk is done.
    std::uint32_t step_ = 0;
    const SimState* sim_ = nullptr;
    LawKind law_ = LawKind::AcceleratZero;
    Accelerations* out_ = nullptr;
    std::fenv_t env_{};
    int live_[MaxSlots]{};
    int count_ = 0;

    // The chunks, kept while the live slots stay the same.
    int rowStart_[MaxSlots]{};          // index of pair (p, p + 1) in terms_
    int rowChunkBegin_[MaxSlots + 1]{};  // the first row of each chunk of rows
    int rowChunks_ = 0;
    int chunks_ = 0;                     // rows' chunks, then slots' chunks
    bool planned_ = false;
    int plannedLive_[MaxSlots]{};
    int plannedCount_ = 0;

    std::vector<PairTerms> terms_;  // pair (p, q), p < q, at rowStart_[p] + q - p - 1
};

ThreadedAccelerations::Team::Team(int threads) : threads_(threads), terms_(MaxPairs) {
    // Workers never take the process's signals: a Ctrl+C handler runs on the thread that reads
    // its flag. A new thread inherits the mask of the one that starts it.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
        for (int index = 1; index < threads_; ++index) workers_.emplace_back(&Team::WorkerMain, this, index);
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        quit_.store(true, std::memory_order_release);
        Wake();
        for (std::thread& worker : workers_) worker.join();
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

ThreadedAccelerations::Team::~Team() {
    quit_.store(true, std::memory_order_release);
    Wake();
    for (std::thread& worker : workers_) worker.join();
}

template <class Ready>
void ThreadedAccelerations::Team::Await(int index, Ready ready) {
    using Clock = std::chrono::steady_clock;
    Clock::duration& spin = spin_[index].time;
    const Clock::time_point deadline = Clock::now() + spin;
    for (unsigned round = 1;; ++round) {
        if (ready()) {
            spin = std::min<Clock::duration>(spin * 2, LongestSpin);
            return;
        }
        CpuRelax();
        if (round % 64 != 0) continue;
        if (Clock::now() >= deadline) break;
        // On a busy machine the thread waited for may be queued behind this one on the same CPU.
        std::this_thread::yield();
    }
    spin = std::max<Clock::duration>(spin / 2, ShortestSpin);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, ready);
}

void ThreadedAccelerations::Team::Wake() {
    // A thread that tested its condition under the mutex and found it false is asleep by the time
    // this lock is had, so the notification reaches it.
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
}

void ThreadedAccelerations::Team::WorkerMain(int index) {
    for (;;) {
        Await(index, [this] {
            return quit_.load(std::memory_order_acquire) || Claimable(claim_.load(std::memory_order_acquire));
        });
        if (quit_.load(std::memory_order_acquire)) return;
        WorkChunks(index);
    }
}

void ThreadedAccelerations::Team::Compute(const SimState& sim, LawKind law, const int (&live)[MaxSlots],
                                          int count, Accelerations& out) {
    // Only the slots that no chunk sums are cleared here: the others' lines may still be in the
    // cache of the thread that summed them last step, and the sums overwrite them anyway.
    ClearAllBut(out, live, count);
    sim_ = &sim;
    law_ = law;
    out_ = &out;
    // The workers compute with the caller's rounding and precision, whatever they were given.
    std::fegetenv(&env_);
    std::copy(live, live + count, live_);
    count_ = count;
    Plan();
    done_.store(0, std::memory_order_relaxed);
    ++step_;
    claim_.store(Pack(step_, 0, chunks_), std::memory_order_release);
    Wake();
    WorkChunks(0);
    const int chunks = chunks_;
    Await(0, [&] { return done_.load(std::memory_order_acquire) == chunks; });
}

void ThreadedAccelerations::Team::WorkChunks(int index) {
    for (;;) {
        std::uint64_t word = claim_.load(std::memory_order_acquire);
        do {
            if (!Claimable(word)) return;
        } while (!claim_.compare_exchange_weak(word, word + NextChunk, std::memory_order_acq_rel,
                                               std::memory_order_acquire));
        WorkChunk(index, Unpack(word).next);
    }
}

void ThreadedAccelerations::Team::WorkChunk(int index, int chunk) {
    // Read before the chunk is counted as done: the last count lets the caller go on to the next step.
    const int rowChunks = rowChunks_, chunks = chunks_;
    // Once a step is enough: setting the environment costs as much as a few pairs' sums.
    if (index != 0 && spin_[index].envStep != step_) {
        std::fesetenv(&env_);
        spin_[index].envStep = step_;
    }
    if (chunk >= rowChunks) {
        // The sums read the terms of every row.
        Await(index, [&] { return done_.load(std::memory_order_acquire) >= rowChunks; });
    }
    switch (law_) {
    case LawKind::EGravons: Work<LawKind::EGravons>(chunk, rowChunks); break;
    case LawKind::PGravons: Work<LawKind::PGravons>(chunk, rowChunks); break;
    case LawKind::SEGravons: Work<LawKind::SEGravons>(chunk, rowChunks); break;
    case LawKind::SPGravons: Work<LawKind::SPGravons>(chunk, rowChunks); break;
    // Without interaction every entry stays +0.
    case LawKind::AcceleratZero: break;
    }
    const int done = done_.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (done == rowChunks || done == chunks) Wake();
}

void ThreadedAccelerations::Team::Plan() {
    const bool same = planned_ && plannedCount_ == count_ && std::equal(live_, live_ + count_, plannedLive_);
    if (same) return;
    planned_ = true;
    plannedCount_ = count_;
    std::copy(live_, live_ + count_, plannedLive_);

    int pairs = 0;
    rowChunks_ = 0;
    int chunkPairs = 0;
    for (int p = 0; p < count_; ++p) {
        rowStart_[p] = pairs;
        const int rowPairs = count_ - p - 1;
        if (rowPairs == 0) break;
        if (chunkPairs == 0) rowChunkBegin_[rowChunks_++] = p;
        chunkPairs += rowPairs;
        pairs += rowPairs;
        if (chunkPairs >= LeastPairsPerChunk) chunkPairs = 0;
    }
    rowChunkBegin_[rowChunks_] = std::max(count_ - 1, 0);
    chunks_ = rowChunks_ + (count_ + SlotsPerChunk - 1) / SlotsPerChunk;
}

template <LawKind law>
void ThreadedAccelerations::Team::Work(int chunk, int rowChunks) {
    if (chunk < rowChunks)
        FormRows<law>(chunk);
    else
        SumSlots<law>(chunk - rowChunks);
}

template <LawKind law>
void ThreadedAccelerations::Team::FormRows(int chunk) {
    const SimState& sim = *sim_;
    for (int p = rowChunkBegin_[chunk]; p < rowChunkBegin_[chunk + 1]; ++p) {
        const int i = live_[p];
        PairTerms* row = terms_.data() + rowStart_[p];
        PrefetchForWriting(row, row + (count_ - p - 1));
        for (int q = p + 1; q < count_; ++q) {
            const int j = live_[q];
            const Extended dx = sim.X[i] - sim.X[j], dy = sim.Y[i] - sim.Y[j], dz = sim.Z[i] - sim.Z[j];
            FormTerms<law>(row[q - p - 1], (dx * dx + dy * dy) + dz * dz, sim.B[i], sim.B[j]);
        }
    }
}

// Slot k's partners in ascending order: those before it hold k's column of the triangle (their
// terms toward k are toJ), those after it k's row (toI).
template <LawKind law>
void ThreadedAccelerations::Team::SumSlots(int chunk) {
    const SimState& sim = *sim_;
    Accelerations& out = *out_;
    const int first = chunk * SlotsPerChunk, end = std::min(count_, first + SlotsPerChunk);
    for (int p = first; p < end; ++p) {
        const int k = live_[p];
        const Extended xk = sim.X[k], yk = sim.Y[k], zk = sim.Z[k];
        Extended sumX = 0, sumY = 0, sumZ = 0;
        for (int q = 0; q < std::min(p, ColumnPrefetch); ++q) PrefetchTerms(terms_[rowStart_[q] + (p - q - 1)]);
        for (int q = 0; q < p; ++q) {
            const int j = live_[q];
            if (q + ColumnPrefetch < p)
                PrefetchTerms(terms_[rowStart_[q + ColumnPrefetch] + (p - q - ColumnPrefetch - 1)]);
            const PairTerms& t = terms_[rowStart_[q] + (p - q - 1)];
            const Extended aj = sim.A[j], bj = sim.B[j];
            sumX = AddContribution<law>(sumX, t, t.toJ, xk - sim.X[j], aj, bj);
            sumY = AddContribution<law>(sumY, t, t.toJ, yk - sim.Y[j], aj, bj);
            sumZ = AddContribution<law>(sumZ, t, t.toJ, zk - sim.Z[j], aj, bj);
        }
        const PairTerms* row = terms_.data() + rowStart_[p];
        for (int q = p + 1; q < count_; ++q) {
            const int j = live_[q];
            const PairTerms& t = row[q - p - 1];
            const Extended aj = sim.A[j], bj = sim.B[j];
            sumX = AddContribution<law>(sumX, t, t.toI, xk - sim.X[j], aj, bj);
            sumY = AddContribution<law>(sumY, t, t.toI, yk - sim.Y[j], aj, bj);
            sumZ = AddContribution<law>(sumZ, t, t.toI, zk - sim.Z[j], aj, bj);
        }
        out.X[k] = sumX;
        out.Y[k] = sumY;
        out.Z[k] = sumZ;
    }
}

ThreadedAccelerations::ThreadedAccelerations(int threads, StepSharing sharing) : sharing_(sharing) {
    threads = std::clamp(threads, 1, MaxStepThreads);
    if (threads == 1) return;
    try {
        team_ = std::make_unique<Team>(threads);
    } catch (const std::system_error&) {
        // No thread to be had: the run goes on one thread, with the same results.
    }
}

ThreadedAccelerations::~ThreadedAccelerations() = default;

int ThreadedAccelerations::Threads() const {
    return team_ ? team_->Threads() : 1;
}

void ThreadedAccelerations::Compute(const SimState& sim, LawKind law, Accelerations& out) {
    int live[MaxSlots];
    const int count = LiveSlots(sim, live);
    const bool always = sharing_ == StepSharing::Always;
    if (!team_ || law == LawKind::AcceleratZero || (!always && count < MinLiveForThreads)) {
        ComputeAccelerations(sim, law, out);
        return;
    }
    if (always) {
        team_->Compute(sim, law, live, count, out);
        ++sharedSteps_;
        return;
    }
    if (law != chosenLaw_ || count != chosenLive_) {
        chosenLaw_ = law;
        chosenLive_ = count;
        choice_.Restart();
    }
    const bool shared = choice_.Shared();
    const auto start = std::chrono::steady_clock::now();
    if (shared)
        team_->Compute(sim, law, live, count, out);
    else
        ComputeAccelerations(sim, law, out);
    choice_.Took(std::chrono::steady_clock::now() - start);
    sharedSteps_ += shared;
}
