#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

// The connections open on a port, in all and per peer address, against their caps.
// Used from every I/O thread: opened on the accepting thread, closed on the owning one.
class ConnectionLimits
{
public:
    enum class Verdict
    {
        Accepted,
        TooMany,           // the cap in all is reached
        TooManyFromAddress // the cap of that address is reached
    };

    ConnectionLimits(int maxInAll, int maxPerAddress) : m_maxInAll(maxInAll), m_maxPerAddress(maxPerAddress) {}

    // Counts the connection when it is within both caps.
    Verdict Open(const std::string &address);
    void Close(const std::string &address);

    int MaxInAll() const { return m_maxInAll; }
    int MaxPerAddress() const { return m_maxPerAddress; }

private:
    const int m_maxInAll;
    const int m_maxPerAddress;
    std::mutex m_mutex;
    int m_open = 0;
    std::unordered_map<std::string, int> m_perAddress;
};
