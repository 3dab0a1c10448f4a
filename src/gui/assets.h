// Where the framework finds its SVG icons: an asset source answering exact names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gui {

class AssetSource {
public:
    virtual ~AssetSource() = default;
    // The bytes of the asset with exactly this name, or nothing (which is not an error).
    virtual std::optional<std::string_view> load(std::string_view path) const = 0;
    virtual std::vector<std::string> list(std::string_view path) const = 0;
};

// A fixed table of named byte strings that outlive the source (such as embedded files). `list`
// answers every name in table order, whatever path is asked.
class StaticAssetSource final : public AssetSource {
public:
    explicit StaticAssetSource(std::vector<std::pair<std::string, std::string_view>> files) : files_(std::move(files)) {}
    std::optional<std::string_view> load(std::string_view path) const override {
        for (const auto& [name, bytes] : files_)
            if (name == path) return bytes;
        return std::nullopt;
    }
    std::vector<std::string> list(std::string_view) const override {
        std::vector<std::string> names;
        for (const auto& f : files_) names.push_back(f.first);
        return names;
    }

private:
    std::vector<std::pair<std::string, std::string_view>> files_;
};

}  // namespace gui
