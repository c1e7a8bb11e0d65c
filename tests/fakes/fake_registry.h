#pragma once

#include "registry_port.h"

#include <QByteArray>

#include <cstring>
#include <map>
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
        std::uint32_t type = Reg::REG_SZ;
        QByteArray data;
    };
    struct Key {
        std::uint32_t grantedAccess = Reg::KEY_ALL_ACCESS;
        std::map<QByteArray, Value> values; // by lower-case name
    };
    struct Open {
        RegHandle root;
        QByteArray subKey;
        std::uint32_t samDesired;
        std::int32_t result;
    };
    struct Query {
        QByteArray key; // the key's name as it was opened
        QByteArray valueName;
    };

    // Adds (or finds) a key; the path is below `root`, parts separated by backslashes.
    Key &addKey(const QByteArray &path, RegHandle root = Reg::HKEY_LOCAL_MACHINE)
    {
        return m_keys[{root, path.toLower()}];
    }
    void setValue(const QByteArray &path, const QByteArray &name, std::uint32_t type,
                  const QByteArray &data, RegHandle root = Reg::HKEY_LOCAL_MACHINE)
    {
        addKey(path, root).values[name.toLower()] = {type, data};
    }
    // A text value as the registry stores it, with its terminating zero byte.
    void setText(const QByteArray &path, const QByteArray &name, const QByteArray &text)
    {
        setValue(path, name, Reg::REG_SZ, text + QByteArray(1, '\0'));
    }

    std::int32_t RegOpenKeyExA(RegHandle root, const QByteArray &subKey, std::uint32_t,
                               std::uint32_t samDesired, RegHandle &result) override
    {
        result = 0;
        std::int32_t rc = open(root, subKey, samDesired, result);
        opens.push_back({root, subKey, samDesired, rc});
        return rc;
    }

    std::int32_t RegQueryValueExA(RegHandle key, const QByteArray &valueName, std::uint32_t &type,
                                  std::uint8_t *data, std::uint32_t &byteCount) override
    {
        auto h = m_handles.find(key);
        if (h == m_handles.end())
            return Reg::ERROR_INVALID_HANDLE;
        queries.push_back({h->second.second, valueName});
        const Key &k = m_keys.at(h->second.first);
        auto v = k.values.find(valueName.toLower());
        if (v == k.values.end())
            return Reg::ERROR_FILE_NOT_FOUND;
        const auto size = static_cast<std::uint32_t>(v->second.data.size());
        const std::uint32_t room = byteCount;
        byteCount = size;
        type = v->second.type;
        if (!data)
            return Reg::ERROR_SUCCESS;
        if (room < size)
            return Reg::ERROR_MORE_DATA;
        if (size > 0)
            std::memcpy(data, v->second.data.constData(), size);
        return Reg::ERROR_SUCCESS;
    }

    std::int32_t RegCloseKey(RegHandle key) override
    {
        if (key == 0) {
            ++nullCloses;
            return Reg::ERROR_INVALID_HANDLE;
        }
        if (m_handles.erase(key) == 0) {
            ++badCloses;
            return Reg::ERROR_INVALID_HANDLE;
        }
        ++closes;
        return Reg::ERROR_SUCCESS;
    }

    // Keys opened and not yet closed.
    std::size_t openKeys() const { return m_handles.size(); }

    std::vector<Open> opens;
    std::vector<Query> queries;
    int closes = 0;     // of open keys
    int nullCloses = 0; // of the null handle: harmless
    int badCloses = 0;  // of handles that were never open, or closed twice

private:
    using KeyId = std::pair<RegHandle, QByteArray>; // root, lower-case path

    std::int32_t open(RegHandle root, const QByteArray &subKey, std::uint32_t samDesired,
                      RegHandle &result)
    {
        if (root < 0x80000000u)
            return Reg::ERROR_INVALID_HANDLE; // the tests open below the roots only
        auto k = m_keys.find({root, subKey.toLower()});
        if (k == m_keys.end())
            return Reg::ERROR_FILE_NOT_FOUND;
        if ((samDesired & ~k->second.grantedAccess) != 0)
            return Reg::ERROR_ACCESS_DENIED;
        result = m_next;
        m_next += 4;
        m_handles[result] = {k->first, subKey};
        return Reg::ERROR_SUCCESS;
    }

    std::map<KeyId, Key> m_keys;
    std::map<RegHandle, std::pair<KeyId, QByteArray>> m_handles;
    RegHandle m_next = 0x1000;
};
