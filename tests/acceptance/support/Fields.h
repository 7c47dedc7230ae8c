// Named values, as the driver and ffprobe print them.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

class CFields {
public:
    // Takes "name=value".
    void Add(const std::string& strField)
    {
        const size_t nSign = strField.find('=');
        if (nSign != std::string::npos)
            m_Values[strField.substr(0, nSign)] = strField.substr(nSign + 1);
    }

    bool Has(const std::string& strName) const { return m_Values.contains(strName); }

    // Empty for a value that is not there.
    std::string Text(const std::string& strName) const { return Has(strName) ? m_Values.at(strName) : ""; }

    // Also reads quotients such as "30000/1001" and "16:9".
    double Number(const std::string& strName) const
    {
        const std::string strValue = Text(strName);
        if (strValue.empty() || strValue == "N/A")
            throw std::runtime_error("no number for " + strName);
        const size_t nSign = strValue.find_first_of("/:");
        return std::stod(strValue) / (nSign == std::string::npos ? 1 : std::stod(strValue.substr(nSign + 1)));
    }

private:
    std::map<std::string, std::string> m_Values;
};
