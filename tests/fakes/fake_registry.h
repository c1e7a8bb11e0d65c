#pragma once

#include "registry_port.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A registry that holds whatever keys and values a test puts in it. Every key lies under a
// predefined root; names compare without regard to case. Each key grants the rights in its
// `grantedAccess` (all by default); an open asking for more fails with access denied. Opens,
// closes and reads are recorded, so a test can check that every key opened was closed again.
class FakeRegistry : public RegistryPort
{
public:
    struct Value {
        std::uint32_t type = Reg::TypeText;
        std::string data;
    };
    struct Key {
        std::uint32_t grantedAccess = Reg::AccessAll;
        std::map<std::string, Value> values; // by lower-case name
    };
    struct Open {
        RegHandle root;
        std::string subKey;
        std::uint32_t samDesired;
        std::int32_t result;
    };
    struct Query {
        std::string key; // the key's name as it was opened
        std::string valueName;
    };

    // Adds (or finds) a key; the path is below `root`, parts separated by backslashes.
    Key &addKey(const std::string &path, RegHandle root = Reg::LocalMachine)
    {
        return m_keys[{root, lower(path)}];
    }
    void setValue(const std::string &path, const std::string &name, std::uint32_t type,
                  const std::string &data, RegHandle root = Reg::LocalMachine)
    {
        addKey(path, root).values[lower(name)] = {type, data};
    }
    // A text value as the registry stores it, with its terminating zero byte.
    void setText(const std::string &path, const std::string &name, const std::string &text)
    {
        setValue(path, name, Reg::TypeText, text + std::string(1, '\0'));
    }

    std::int32_t RegOpenKeyExA(RegHandle root, const std::string &subKey, std::uint32_t,
                               std::uint32_t samDesired, RegHandle &result) override
    {
        result = 0;
        std::int32_t rc = open(root, subKey, samDesired, result);
        opens.push_back({root, subKey, samDesired, rc});
        return rc;
    }

    std::int32_t RegQueryValueExA(RegHandle key, const std::string &valueName, std::uint32_t &type,
                                  std::uint8_t *data, std::uint32_t &byteCount) override
    {
        auto h = m_handles.find(key);
        if (h == m_handles.end())
            return Reg::InvalidHandle;
        queries.push_back({h->second.second, valueName});
        const Key &k = m_keys.at(h->second.first);
        auto v = k.values.find(lower(valueName));
        if (v == k.values.end())
            return Reg::FileNotFound;
        const auto size = static_cast<std::uint32_t>(v->second.data.size());
        const std::uint32_t room = byteCount;
        byteCount = size;
        type = v->second.type;
        if (!data)
            return Reg::Success;
        if (room < size)
            return Reg::MoreData;
        if (size > 0)
            std::memcpy(data, v->second.data.data(), size);
        return Reg::Success;
    }

    std::int32_t RegCloseKey(RegHandle key) override
    {
        if (key == 0) {
            ++nullCloses;
            return Reg::InvalidHandle;
        }
        if (m_handles.erase(key) == 0) {
            ++badCloses;
            return Reg::InvalidHandle;
        }
        ++closes;
        return Reg::Success;
    }

    // Keys opened and not yet closed.
    std::size_t openKeys() const { return m_handles.size(); }

    std::vector<Open> opens;
    std::vector<Query> queries;
    int closes = 0;     // of open keys
    int nullCloses = 0; // of the null handle: harmless
    int badCloses = 0;  // of handles that were never open, or closed twice

private:
    using KeyId = std::pair<RegHandle, std::string>; // root, lower-case path

    static std::string lower(std::string text)
    {
        for (char &c : text) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return text;
    }

    std::int32_t open(RegHandle root, const std::string &subKey, std::uint32_t samDesired,
                      RegHandle &result)
    {
        if (root < 0x80000000u)
            return Reg::InvalidHandle; // the tests open below the roots only
        auto k = m_keys.find({root, lower(subKey)});
        if (k == m_keys.end())
            return Reg::FileNotFound;
        if ((samDesired & ~k->second.grantedAccess) != 0)
            return Reg::AccessDenied;
        result = m_next;
        m_next += 4;
        m_handles[result] = {k->first, subKey};
        return Reg::Success;
    }

    std::map<KeyId, Key> m_keys;
    std::map<RegHandle, std::pair<KeyId, std::string>> m_handles;
    RegHandle m_next = 0x1000;
};
