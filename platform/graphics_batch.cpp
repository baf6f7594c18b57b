// Draw batches: turned and stretched image draws kept in order and composed together, the target
// cut into horizontal bands, one band a thread (the workers also serve the screen filters and large
// single draws). A pixel depends only on the draws over it and their order, never on where a band
// or a box begins, so any number of bands gives the same pixels as one.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sched.h>
#include <unistd.h>

#include "platform/graphics_gl.h"

namespace {

constexpr int kMaxThreads = 8;
constexpr size_t kMaxBatchedDraws = 4096;  // past this the batch is composed at once
constexpr int kMinBandRows = 8;
constexpr int kBatchBandRows = 64;  // the least rows a batch band is given where there can be several a thread

// What one more thread must be given to be worth waking: about a tenth of a millisecond of plain
// copies. Waking every worker for each large draw cost an idle player on eight cores as much as
// all its drawing.
constexpr int64_t kCostPerThread = int64_t{1} << 17;

struct Workers {
    std::mutex lock;
    std::condition_variable start;
    std::condition_variable finished;
    std::vector<std::thread> threads;
    int open = 0;    // helpers still wanted for the current work; only so many are woken
    int active = 0;  // helpers at work on it
    int bands = 1;
    std::atomic<int> next{0};  // the next band of the current work to take
    const std::function<void(int, int)>* work = nullptr;
    int from = 0, to = 0;
};

// Takes bands of the current generation until none is left.
void TakeBands(Workers& pool, const std::function<void(int, int)>& work, int from, int height, int bands) {
    for (int band = pool.next.fetch_add(1); band < bands; band = pool.next.fetch_add(1))
        work(from + height * band / bands, from + height * (band + 1) / bands);
}
// Never destroyed: the workers wait for work until the process ends. A forked child has none of
// its parent's threads (and may have forked while one held the lock), so it starts its own.
Workers& CurrentWorkers() {
    static Workers* workers = nullptr;
    static pid_t owner = 0;
    if (!workers || owner != getpid()) {
        workers = new Workers;
        owner = getpid();
    }
    return *workers;
}

struct Batch {
    bool open = false;
    int threads = 0;  // 0: by the machine
    std::vector<BatchedDraw> draws;
} g_Batch;

// The cores this process may run on: more bands than those only take turns.
int UsableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency());
}

int ThreadCount() {
    if (g_Batch.threads > 0) return std::min(g_Batch.threads, kMaxThreads);
    static const int cores = std::clamp(UsableCores(), 1, kMaxThreads);
    return cores;
}

// Composes every batched draw within rows [from, to) of their targets.
void ComposeBand(const std::vector<BatchedDraw>& draws, int from, int to) {
    thread_local std::vector<uint32_t> scratch;
    for (const BatchedDraw& draw : draws) {
        if (std::none_of(draw.boxes.begin(), draw.boxes.end(),
                         [from, to](const DrawRect& box) { return box.y2 > from && box.y1 < to; }))
            continue;
        // Each band reads the source through an image of its own: pixman images are not shared
        // between threads while they are used.
        pixman_image_t* view = draw.sourceView;
        pixman_image_t* source = pixman_image_create_bits(pixman_image_get_format(view), pixman_image_get_width(view),
                                                          pixman_image_get_height(view), pixman_image_get_data(view),
                                                          pixman_image_get_stride(view));
        if (!source) continue;
        pixman_image_set_transform(source, &draw.transform);
        pixman_image_set_filter(source, draw.filter, nullptr, 0);
        DrawLayer layer;
        layer.source = source;
        DescribeTurned(view, draw.transform, draw.filter, false, layer.turned);
        for (const DrawRect& box : draw.boxes) {
            if (box.y2 <= from || box.y1 >= to) continue;
            layer.box = box;
            CompositeLayer(draw.settings, layer, from, to, scratch);
        }
        pixman_image_unref(source);
    }
}

void WorkerLoop(Workers& pool) {
    std::unique_lock<std::mutex> guard(pool.lock);
    for (;;) {
        pool.start.wait(guard, [&pool] { return pool.open > 0; });
        --pool.open;
        ++pool.active;
        const std::function<void(int, int)>& work = *pool.work;
        const int from = pool.from, height = pool.to - pool.from, bands = pool.bands;
        guard.unlock();
        TakeBands(pool, work, from, height, bands);
        guard.lock();
        if (--pool.active == 0) pool.finished.notify_one();
    }
}

}  // namespace

void RunInBands(int rowFrom, int rowTo, int64_t cost, const std::function<void(int, int)>& work, int bandsPerThread) {
    const int height = rowTo - rowFrom;
    // A count set by hand (tests comparing pixels across counts) is taken whatever the work.
    const int64_t worth = g_Batch.threads > 0 ? kMaxThreads : std::max<int64_t>(1, cost / kCostPerThread);
    const int threads = static_cast<int>(std::min<int64_t>({ThreadCount(), height / kMinBandRows, worth}));
    if (threads <= 1) {
        if (height > 0) work(rowFrom, rowTo);
        return;
    }
    const int bands = std::max(threads, std::min(threads * bandsPerThread, height / kMinBandRows));
    Workers& pool = CurrentWorkers();
    {
        std::lock_guard<std::mutex> guard(pool.lock);
        while (static_cast<int>(pool.threads.size()) < threads - 1)
            pool.threads.emplace_back(WorkerLoop, std::ref(pool));
        pool.work = &work;
        pool.from = rowFrom;
        pool.to = rowTo;
        pool.bands = bands;
        pool.next = 0;
        pool.open = threads - 1;
    }
    for (int i = 1; i < threads; ++i) pool.start.notify_one();
    TakeBands(pool, work, rowFrom, height, bands);
    // Every band is taken: a helper not yet started is not wanted any more, and those at work
    // are waited for.
    std::unique_lock<std::mutex> guard(pool.lock);
    pool.open = 0;
    pool.finished.wait(guard, [&pool] { return pool.active == 0; });
}

void SettleImage(pixman_image_t* image) {
    // The operation leaves the pixels as they are.
    if (image) pixman_image_composite32(PIXMAN_OP_DST, image, nullptr, image, 0, 0, 0, 0, 0, 0, 1, 1);
}

// The GPU form draws at once: nothing is kept for bands.
bool DrawBatchOpen() { return g_Batch.open && !GpuFormOn(); }

void QueueBatchedDraw(BatchedDraw draw) {
    MarkWritten(*draw.settings.target->store);
    pixman_image_ref(draw.sourceView);
    g_Batch.draws.push_back(std::move(draw));
    if (g_Batch.draws.size() >= kMaxBatchedDraws) FinishDrawBatch();
}

void FinishDrawBatch() {
    ComposeDrawBatch();
    GpuPixelsToCpu();
}

void FinishDrawBatchFor(PixelStore* store, PixelStore* other) {
    ComposeDrawBatch();
    for (PixelStore* s : {store, other})
        if (s) GpuPixelsToCpu(*s);
}

void ComposeDrawBatch() {
    FlushGpuLayers();
    if (g_Batch.draws.empty()) return;
    std::vector<BatchedDraw> draws;
    draws.swap(g_Batch.draws);
    DrawRect rows{0, 1 << 30, 0, -(1 << 30)};
    int64_t pixels = 0;
    for (const BatchedDraw& draw : draws) {
        for (const DrawRect& box : draw.boxes) {
            rows.y1 = std::min(rows.y1, box.y1), rows.y2 = std::max(rows.y2, box.y2);
            pixels += int64_t{std::max(box.x2 - box.x1, 0)} * std::max(box.y2 - box.y1, 0);
        }
    }
    // The targets are settled before several threads write into them.
    pixman_image_t* settled = nullptr;
    for (const BatchedDraw& draw : draws) {
        pixman_image_t* view = draw.settings.target->view;
        if (view != settled) SettleImage(view);
        settled = view;
    }
    // Several bands a thread, so that one the machine holds back leaves its share to the others,
    // but none much thinner than a large sprite: each band a draw is cut into sets it up and copies
    // what it samples again.
    const int perThread = std::clamp((rows.y2 - rows.y1) / (kBatchBandRows * ThreadCount()), 1, kBandsPerThread);
    RunInBands(
        rows.y1, rows.y2, pixels * kSampledPixelCost, [&draws](int from, int to) { ComposeBand(draws, from, to); },
        perThread);
    for (BatchedDraw& draw : draws) pixman_image_unref(draw.sourceView);
}

// Draws the GPU form holds go on waiting: a frame it sees whole is drawn only where it changed.
void BeginDrawBatch() {
    if (!g_Batch.draws.empty()) ComposeDrawBatch();
    g_Batch.open = true;
}

void EndDrawBatch() {
    if (!g_Batch.draws.empty()) ComposeDrawBatch();
    g_Batch.open = false;
}

void SetDrawThreads(int count) {
    ComposeDrawBatch();
    g_Batch.threads = std::max(count, 0);
}
