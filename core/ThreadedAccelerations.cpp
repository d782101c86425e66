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

// How long a thread spins for a hand-off before it sleeps. Waking a sleeping thread takes tens
// of microseconds, a good part of a step; a spinning one answers at once. Each thread adapts its
// own spin between the two bounds: a wait that ends in sleep halves it, a wait that ends while
// spinning doubles it. On a quiet machine the waits inside a step and between the steps of a batch
// run are short and the threads keep spinning; on a busy one, where the thread waited for may not
// be running at all, little time is burnt before sleeping.
constexpr auto LongestSpin = std::chrono::microseconds(200);
constexpr auto ShortestSpin = std::chrono::microseconds(25);

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Estimated cost of forming one pair's terms, in tenths of one extended exponential (about 60 ns
// on the machines we measured): a pair whose two B are equal saves the exponential or power of
// its second direction. The sine and cosine make the SE and SP pairs three times as dear.
struct PairCost {
    int shared;   // every pair
    int secondB;  // only a pair with two different B
};

PairCost CostOf(LawKind law) {
    switch (law) {
    case LawKind::EGravons: return {35, 10};
    case LawKind::PGravons: return {37, 10};
    case LawKind::SEGravons: return {105, 10};
    case LawKind::SPGravons: return {100, 10};
    case LawKind::AcceleratZero: break;
    }
    return {0, 0};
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
    void Work(int index, std::uint64_t step);
    void Plan();
    // Phase 1, the wait for every thread's terms, phase 2.
    template <LawKind law>
    void Phases(int index, std::uint64_t step);
    template <LawKind law>
    void FormPairs(int index);
    template <LawKind law>
    void SumSlots(int index);

    // Thread `index` waits until ready() holds: it spins for a while, then sleeps until a Publish
    // makes it hold.
    template <class Ready>
    void Await(int index, Ready ready);
    // Every change that another thread may be waiting for goes through here, under the mutex,
    // so that a thread about to sleep cannot miss it.
    template <class Change>
    void Publish(Change change);

    const int threads_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<std::uint64_t> step_{0};    // moves once per Compute; the workers start on it
    std::atomic<std::uint64_t> formed_{0};  // arrivals after phase 1, all steps together
    std::atomic<std::uint64_t> summed_{0};  // workers done with phase 2, all steps together
    bool quit_ = false;                     // set with the last move of step_
    // Each thread's own spin (see Await), on a cache line of its own.
    struct alignas(64) Spin {
        std::chrono::steady_clock::duration time = LongestSpin;
    };
    Spin spin_[MaxStepThreads];

    // The job of the current step: written by the caller before step_ moves, read-only afterwards.
    const SimState* sim_ = nullptr;
    LawKind law_ = LawKind::AcceleratZero;
    Accelerations* out_ = nullptr;
    std::fenv_t env_{};
    int live_[MaxSlots]{};
    int count_ = 0;

    // The split, kept while the live slots, their B and the law stay the same.
    int rowStart_[MaxSlots]{};               // index of pair (p, p + 1) in terms_
    int pairBegin_[MaxStepThreads + 1]{};    // phase 1: a slice of the pairs per thread
    int slotBegin_[MaxStepThreads + 1]{};    // phase 2: a slice of the live slots per thread
    bool planned_ = false;
    LawKind plannedLaw_ = LawKind::AcceleratZero;
    int plannedLive_[MaxSlots]{};
    int plannedCount_ = 0;
    Extended plannedB_[MaxSlots]{};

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
        Publish([this] {
            quit_ = true;
            step_.fetch_add(1, std::memory_order_release);
        });
        for (std::thread& worker : workers_) worker.join();
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

ThreadedAccelerations::Team::~Team() {
    Publish([this] {
        quit_ = true;
        step_.fetch_add(1, std::memory_order_release);
    });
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

template <class Change>
void ThreadedAccelerations::Team::Publish(Change change) {
    {
        std::lock_guard lock(mutex_);
        change();
    }
    changed_.notify_all();
}

void ThreadedAccelerations::Team::WorkerMain(int index) {
    std::uint64_t seen = 0;
    for (;;) {
        Await(index, [&] { return step_.load(std::memory_order_acquire) != seen; });
        seen = step_.load(std::memory_order_acquire);
        if (quit_) return;
        Work(index, seen);
    }
}

void ThreadedAccelerations::Team::Compute(const SimState& sim, LawKind law, const int (&live)[MaxSlots],
                                          int count, Accelerations& out) {
    out = Accelerations{};
    sim_ = &sim;
    law_ = law;
    out_ = &out;
    // The workers compute with the caller's rounding and precision, whatever they were given.
    std::fegetenv(&env_);
    std::copy(live, live + count, live_);
    count_ = count;
    Plan();

    const std::uint64_t step = step_.load(std::memory_order_relaxed) + 1;
    Publish([&] { step_.store(step, std::memory_order_release); });
    Work(0, step);
    const std::uint64_t workersDone = static_cast<std::uint64_t>(threads_ - 1) * step;
    Await(0, [&] { return summed_.load(std::memory_order_acquire) >= workersDone; });
}

void ThreadedAccelerations::Team::Work(int index, std::uint64_t step) {
    if (index != 0) std::fesetenv(&env_);
    switch (law_) {
    case LawKind::EGravons: Phases<LawKind::EGravons>(index, step); break;
    case LawKind::PGravons: Phases<LawKind::PGravons>(index, step); break;
    case LawKind::SEGravons: Phases<LawKind::SEGravons>(index, step); break;
    case LawKind::SPGravons: Phases<LawKind::SPGravons>(index, step); break;
    case LawKind::AcceleratZero: Phases<LawKind::AcceleratZero>(index, step); break;
    }
    if (index != 0) Publish([this] { summed_.fetch_add(1, std::memory_order_release); });
}

// Without interaction there is nothing to form or sum (every entry stays +0), but the threads
// still meet, so that the counts of the hand-offs stay in step.
template <LawKind law>
void ThreadedAccelerations::Team::Phases(int index, std::uint64_t step) {
    if constexpr (law != LawKind::AcceleratZero) FormPairs<law>(index);
    // Phase 2 reads the terms that every thread formed.
    Publish([this] { formed_.fetch_add(1, std::memory_order_release); });
    const std::uint64_t allFormed = static_cast<std::uint64_t>(threads_) * step;
    Await(index, [&] { return formed_.load(std::memory_order_acquire) >= allFormed; });
    if constexpr (law != LawKind::AcceleratZero) SumSlots<law>(index);
}

void ThreadedAccelerations::Team::Plan() {
    const SimState& sim = *sim_;
    const bool same = planned_ && plannedLaw_ == law_ && plannedCount_ == count_ &&
                      std::equal(live_, live_ + count_, plannedLive_) &&
                      std::equal(live_, live_ + count_, plannedB_,
                                 [&sim](int k, Extended b) { return SameBits(sim.B[k], b); });
    if (same) return;
    planned_ = true;
    plannedLaw_ = law_;
    plannedCount_ = count_;
    for (int p = 0; p < count_; ++p) {
        plannedLive_[p] = live_[p];
        plannedB_[p] = sim.B[live_[p]];
    }

    // Rows shrink along the triangle, so the pairs are cut where the running cost crosses each
    // thread's share, not at equal row or pair counts.
    const PairCost cost = CostOf(law_);
    std::vector<std::int64_t> costBefore(1, 0);  // running cost before each pair
    int pairs = 0;
    for (int p = 0; p < count_; ++p) {
        rowStart_[p] = pairs;
        for (int q = p + 1; q < count_; ++q, ++pairs) {
            const bool sameB = SameBits(sim.B[live_[p]], sim.B[live_[q]]);
            costBefore.push_back(costBefore.back() + cost.shared + (sameB ? 0 : cost.secondB));
        }
    }
    const std::int64_t total = costBefore.back();
    pairBegin_[0] = 0;
    for (int t = 1; t < threads_; ++t) {
        const std::int64_t share = total * t / threads_;
        const auto cut = std::lower_bound(costBefore.begin(), costBefore.end(), share);
        pairBegin_[t] = std::max(pairBegin_[t - 1], static_cast<int>(cut - costBefore.begin()));
    }
    pairBegin_[threads_] = pairs;
    // Every slot sums the same number of partners.
    for (int t = 0; t <= threads_; ++t) slotBegin_[t] = count_ * t / threads_;
}

template <LawKind law>
void ThreadedAccelerations::Team::FormPairs(int index) {
    const SimState& sim = *sim_;
    int pair = pairBegin_[index];
    const int end = pairBegin_[index + 1];
    if (pair >= end) return;
    int p = static_cast<int>(std::upper_bound(rowStart_, rowStart_ + count_, pair) - rowStart_) - 1;
    int q = p + 1 + (pair - rowStart_[p]);
    for (; pair < end; ++pair) {
        const int i = live_[p], j = live_[q];
        const Extended dx = sim.X[i] - sim.X[j], dy = sim.Y[i] - sim.Y[j], dz = sim.Z[i] - sim.Z[j];
        FormTerms<law>(terms_[pair], (dx * dx + dy * dy) + dz * dz, sim.B[i], sim.B[j]);
        if (++q == count_) {
            ++p;
            q = p + 1;
        }
    }
}

// Slot k's partners in ascending order: those before it hold k's column of the triangle (their
// terms toward k are toJ), those after it k's row (toI).
template <LawKind law>
void ThreadedAccelerations::Team::SumSlots(int index) {
    const SimState& sim = *sim_;
    Accelerations& out = *out_;
    for (int p = slotBegin_[index]; p < slotBegin_[index + 1]; ++p) {
        const int k = live_[p];
        const Extended xk = sim.X[k], yk = sim.Y[k], zk = sim.Z[k];
        Extended sumX = 0, sumY = 0, sumZ = 0;
        for (int q = 0; q < p; ++q) {
            const int j = live_[q];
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

ThreadedAccelerations::ThreadedAccelerations(int threads, int minLive) : minLive_(minLive) {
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
    if (!team_ || law == LawKind::AcceleratZero || count < minLive_) {
        ComputeAccelerations(sim, law, out);
        return;
    }
    team_->Compute(sim, law, live, count, out);
}
