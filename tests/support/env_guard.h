#pragma once
// Sets environment variables for one test and puts the old values back afterwards: EnvGuard for any
// number of them, ScopedEnv for one, set (or unset, without a value) as it is made.

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace tesmora::testing {

class EnvGuard
{
public:
    EnvGuard() = default;
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    ~EnvGuard()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    void set(const std::string& name, const std::string& value)
    {
        remember(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name)
    {
        remember(name);
        ::unsetenv(name.c_str());
    }

private:
    void remember(const std::string& name)
    {
        if (saved_.count(name)) return;
        const char* value = std::getenv(name.c_str());
        saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }

    std::map<std::string, std::optional<std::string>> saved_;
};

class ScopedEnv
{
public:
    ScopedEnv(const std::string& name, const std::optional<std::string>& value)
    {
        if (value)
            guard_.set(name, *value);
        else
            guard_.unset(name);
    }

private:
    EnvGuard guard_;
};

} // namespace tesmora::testing
