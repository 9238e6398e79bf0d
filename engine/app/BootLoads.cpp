#include "engine/app/BootLoads.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/CacheFile.h"
#include "engine/data/ResourcePath.h"

namespace stage {

namespace {

// The list's first line; a list written otherwise (another version) is not read.
constexpr std::string_view kListHeader = "stage boot loads 1";

// One item a line: KIND, a tab, the resource path.
std::vector<AssetAhead> ReadList(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || line != kListHeader) return {};
    std::vector<AssetAhead> items;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) continue;
        items.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return items;
}

// Written beside and renamed, so that a start never reads half a list; a list that cannot be
// written only leaves the next start as slow as this one.
void WriteList(const std::filesystem::path& file, const std::vector<AssetAhead>& items) {
    WriteCacheFile(file, [&](std::ostream& out) {
        out << kListHeader << "\n";
        for (const AssetAhead& item : items)
            out << item.Kind << "\t" << item.Path << "\n";
    });
}

}  // namespace

struct BootLoads::State {
    std::filesystem::path List;
    std::vector<AssetAhead> Read;
    bool Finished = false;

    void Finish(bool write) {
        if (Finished) return;
        Finished = true;
        std::vector<AssetAhead> loaded = Assets::StopRecording();
        Assets::EndLoadAhead();
        // Paths a boot names in its content cannot hold a line break: such a load is left out.
        std::erase_if(loaded, [](const AssetAhead& item) {
            return item.Path.find_first_of("\t\r\n") != std::string::npos;
        });
        if (write && loaded != Read) WriteList(List, loaded);
    }
};

namespace {

// Ends the boot after the first frame drawn, from the last phase of the frame.
class BootFrameWatch : public System {
public:
    BootFrameWatch(std::shared_ptr<BootLoads::State> state, std::function<bool()> drawn)
        : _state(std::move(state)), _drawn(std::move(drawn)) {}

    void OnPhase(FramePhase phase) override {
        if (phase != FramePhase::Reclaim || _state->Finished) return;
        ++_frames;
        if (_drawn())
            _state->Finish(true);
        else if (_frames >= BootLoads::kBootFrames)
            _state->Finish(false);
    }

private:
    std::shared_ptr<BootLoads::State> _state;
    std::function<bool()> _drawn;
    int _frames = 0;
};

}  // namespace

int BootLoads::DefaultWorkers() {
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, 3);
}

std::filesystem::path BootLoads::ListFor(const std::filesystem::path& cacheFolder) {
    std::error_code error;
    std::filesystem::path root = std::filesystem::absolute(ResourcePath::Root(), error);
    if (error) root = ResourcePath::Root();
    // FNV-1a of the root's path.
    uint64_t hash = 0xCBF29CE484222325ull;
    for (char c : root.lexically_normal().generic_string())
        hash = (hash ^ uint8_t(c)) * 0x100000001B3ull;
    char name[64];
    std::snprintf(name, sizeof name, "boot-loads-%016llx.txt",
                  static_cast<unsigned long long>(hash));
    return cacheFolder / name;
}

BootLoads::BootLoads(std::filesystem::path list, int workers) : _state(std::make_shared<State>()) {
    _state->List = std::move(list);
    _state->Read = ReadList(_state->List);
    Assets::StartRecording();
    if (!_state->Read.empty()) Assets::LoadAhead(_state->Read, workers);
}

BootLoads::~BootLoads() {
    _state->Finish(false);
}

void BootLoads::FinishWhenDrawn(Scene& scene, std::function<bool()> drawn) {
    if (_state->Finished) return;
    scene.AddSystem<BootFrameWatch>(_state, std::move(drawn));
}

void BootLoads::Finish() {
    _state->Finish(true);
}

}  // namespace stage
