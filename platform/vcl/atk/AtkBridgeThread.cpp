#include "platform/vcl/atk/AtkBridgeThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/vcl/atk/AtkBridge.h"
#include "platform/vcl/atk/WakePipe.h"

namespace vcl::atk {
namespace {

// How long the window waits for the screen readers to say whether they
// take a key (they answer at once; a bus that does not answer costs this
// once a key), and how long the window's end waits for the bridge's.
constexpr std::chrono::seconds kKeyAnswerLimit{3};
constexpr std::chrono::seconds kStopLimit{2};

}  // namespace

struct AtkBridgeThread::Shared {
  enum class Stage { Starting, Running, Ended };
  using Task = std::function<void(AtkBridge&)>;

  std::mutex Mutex;
  std::condition_variable Changed;
  Stage Now = Stage::Starting;
  bool Stop = false;
  std::deque<Task> Tasks;
  std::deque<AtkBridge::Request> Requests;
  GMainContext* Context = nullptr;
  GLibApi GLib;  // for waking the thread
  std::atomic<bool> KeyListeners{false};
  std::thread Thread;
  WakePipe RequestsWaiting;

  // From the tree's thread: a task for the bridge, dropped once it has ended.
  void Post(Task task) {
    GMainContext* context = nullptr;
    {
      std::lock_guard<std::mutex> lock(Mutex);
      if (Now == Stage::Ended) return;
      Tasks.push_back(std::move(task));
      context = Context;
    }
    if (context) GLib.g_main_context_wakeup(context);
  }

  // From the bridge's thread: a request for the tree, and a byte to wake its loop.
  void Ask(AtkBridge::Request request) {
    {
      std::lock_guard<std::mutex> lock(Mutex);
      Requests.push_back(std::move(request));
    }
    RequestsWaiting.Wake();
  }

  void Run(AccessibleMirror mirror);
};

// The bridge's thread: starts the bridge, then runs what the tree's thread
// sends and answers the bus until told to stop.
void AtkBridgeThread::Shared::Run(AccessibleMirror mirror) {
  std::unique_ptr<AtkBridge> bridge;
  try {
    bridge = AtkBridge::Start(std::move(mirror), [this](AtkBridge::Request request) { Ask(std::move(request)); });
  } catch (...) {
    DebugNote("the bridge's start failed");
  }
  {
    std::lock_guard<std::mutex> lock(Mutex);
    Now = bridge ? Stage::Running : Stage::Ended;
    Context = bridge ? bridge->Context() : nullptr;
    if (!bridge) Tasks.clear();
  }
  Changed.notify_all();
  if (!bridge) return;
  for (;;) {
    std::deque<Task> tasks;
    bool stop = false;
    {
      std::lock_guard<std::mutex> lock(Mutex);
      tasks.swap(Tasks);
      stop = Stop;
    }
    for (Task& task : tasks) {
      try {
        task(*bridge);
      } catch (...) {
        DebugNote("a change could not be told");
      }
    }
    KeyListeners = bridge->HasKeyListeners();
    if (stop) break;
    bridge->Iterate();
  }
  bridge.reset();
  {
    std::lock_guard<std::mutex> lock(Mutex);
    Now = Stage::Ended;
    Context = nullptr;
    Tasks.clear();
  }
  Changed.notify_all();
}

std::unique_ptr<AtkBridgeThread> AtkBridgeThread::Start(const AccessibleTree& tree) {
  auto shared = std::make_shared<Shared>();
  if (!LoadGLib(shared->GLib)) return nullptr;
  if (!shared->RequestsWaiting.Open()) {
    DebugNote("no pipe for the screen readers' requests: no bridge");
    return nullptr;
  }
  try {
    // The thread keeps what it shares alive while it runs, whoever else lets go.
    shared->Thread = std::thread([shared, mirror = AccessibleMirror::Of(tree)]() mutable { shared->Run(std::move(mirror)); });
  } catch (const std::exception&) {
    DebugNote("no thread for the bridge: no bridge");
    return nullptr;
  }
  return std::unique_ptr<AtkBridgeThread>(new AtkBridgeThread(std::move(shared)));
}

AtkBridgeThread::~AtkBridgeThread() {
  GMainContext* context = nullptr;
  {
    std::lock_guard<std::mutex> lock(shared_->Mutex);
    shared_->Stop = true;
    context = shared_->Context;
  }
  if (context) shared_->GLib.g_main_context_wakeup(context);
  std::unique_lock<std::mutex> lock(shared_->Mutex);
  // Still starting, the thread is in the bridge's start: it sees Stop as soon as that ends.
  const bool ended = shared_->Changed.wait_for(lock, kStopLimit, [this] {
    return shared_->Now == Shared::Stage::Ended;
  });
  lock.unlock();
  if (ended)
    shared_->Thread.join();
  else
    shared_->Thread.detach();
}

void AtkBridgeThread::Publish(const AccessibleTree& tree, const AccessibleEvent& event) {
  shared_->Post([mirror = AccessibleMirror::Of(tree), event](AtkBridge& bridge) mutable {
    bridge.SetMirror(std::move(mirror));
    bridge.OnEvent(event);
  });
}

void AtkBridgeThread::Announce(const AccessibleTree& tree) {
  shared_->Post([mirror = AccessibleMirror::Of(tree)](AtkBridge& bridge) mutable {
    bridge.SetMirror(std::move(mirror));
    bridge.Announce();
  });
}

bool AtkBridgeThread::OfferKey(const KeyStroke& key) {
  if (!shared_->KeyListeners) return false;
  struct Answer {
    bool Given = false;
    bool Taken = false;
  };
  auto answer = std::make_shared<Answer>();
  std::weak_ptr<Shared> weak = shared_;
  shared_->Post([answer, key, weak](AtkBridge& bridge) {
    const bool taken = bridge.OfferKey(key);
    if (auto shared = weak.lock()) {
      {
        std::lock_guard<std::mutex> lock(shared->Mutex);
        answer->Given = true;
        answer->Taken = taken;
      }
      shared->Changed.notify_all();
    }
  });
  std::unique_lock<std::mutex> lock(shared_->Mutex);
  shared_->Changed.wait_for(lock, kKeyAnswerLimit, [&] { return answer->Given || shared_->Now == Shared::Stage::Ended; });
  return answer->Taken;
}

bool AtkBridgeThread::Ended() const {
  std::lock_guard<std::mutex> lock(shared_->Mutex);
  return shared_->Now == Shared::Stage::Ended;
}

int AtkBridgeThread::RequestDescriptor() const { return shared_->RequestsWaiting.ReadEnd(); }

void AtkBridgeThread::RunRequests(AccessibleTree& tree) {
  shared_->RequestsWaiting.Drain();
  std::deque<AtkBridge::Request> requests;
  {
    std::lock_guard<std::mutex> lock(shared_->Mutex);
    requests.swap(shared_->Requests);
  }
  for (AtkBridge::Request& request : requests) request(tree);
}

}  // namespace vcl::atk
