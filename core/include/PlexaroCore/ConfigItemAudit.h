#pragma once

// nvlcfg::TConfigItemAudit: the audit face of a configuration item. Each item class describes
// a change of one of its properties into an audit change item (AuditPropertyChange) and names
// its properties (GetPropertyLabel). The protected helpers turn a property's current value, or
// the previous value of the set's last change, into audit text:
//   null              "(Null)", whatever form is asked
//   form 1 (integer)  the value in decimal ("%d")
//   forms 2 and 4     the string itself
//   form 3 (boolean)  "True" or "False"
//   any other form    "Invalid"
// The integer text lives in one work text per item class and per helper, overwritten by the
// next call of that helper for that class; the other results live as long as their source.
// Wrong forms and unknown IDs throw the property set's exceptions. One thread only.

#include <PlexaroCore/AuditInterfaces.h>
#include <PlexaroCore/PropertySet.h>

#include <cstdio>
#include <list>
#include <string>
#include <utility>

namespace nvlcfg {

// Turns the private property XML of a handler or record set into (name, value) pairs.
class IConfigItemPrivateDataLoader {
public:
    // False when the text cannot be read for that handler class.
    virtual bool LoadPrivateData(std::list<std::pair<std::string, std::string>>& out,
                                 const std::string& privateXml,
                                 const std::string& handlerClass) = 0;

protected:
    ~IConfigItemPrivateDataLoader() = default;
};

template <class PropertySet>
class TConfigItemAudit {
public:
    // Adds the change of `propertyId` to `item` when the item class audits that property.
    virtual void AuditPropertyChange(unsigned int propertyId, IAuditConfigChangeItem* item,
                                     IConfigItemPrivateDataLoader* loader) const = 0;
    // The property's label, "Undefined" for IDs the class does not define.
    virtual const char* GetPropertyLabel(unsigned int propertyId) const = 0;

protected:
    TConfigItemAudit() = default;
    TConfigItemAudit(const TConfigItemAudit&) = default;
    TConfigItemAudit& operator=(const TConfigItemAudit&) = default;
    virtual ~TConfigItemAudit() = default;

    static const std::string& GetPropertyValueString(const PropertySet& set,
                                                     unsigned int propertyId,
                                                     nvlcmn::PropType form) {
        if (set.IsPropertyNull(propertyId)) return NullText();
        switch (form) {
            case nvlcmn::PT_Long:
                return Format(ValueWorkText(), set.GetPropertyLong(propertyId));
            case nvlcmn::PT_String:
            case nvlcmn::PT_XmlString:
                return set.GetPropertyString(propertyId);
            case nvlcmn::PT_Bool:
                return set.GetPropertyBool(propertyId) ? TrueText() : FalseText();
            default:
                return InvalidText();
        }
    }

    // Throws nvlcmn::CPrevValueNotEnabled when the set keeps no previous value.
    static const std::string& GetPropertyPrevValueString(const PropertySet& set,
                                                         nvlcmn::PropType form) {
        if (set.IsPrevPropertyNull()) return NullText();
        switch (form) {
            case nvlcmn::PT_Long:
                return Format(PrevWorkText(), set.GetPrevPropertyLong());
            case nvlcmn::PT_String:
            case nvlcmn::PT_XmlString:
                return set.GetPrevPropertyString();
            case nvlcmn::PT_Bool:
                return set.GetPrevPropertyBool() ? TrueText() : FalseText();
            default:
                return InvalidText();
        }
    }

private:
    static const std::string& Format(std::string& work, std::int32_t value) {
        char buffer[16];
        std::snprintf(buffer, sizeof(buffer), "%d", static_cast<int>(value));
        work = buffer;
        return work;
    }
    static const std::string& NullText() {
        static const std::string text("(Null)");
        return text;
    }
    static const std::string& TrueText() {
        static const std::string text("True");
        return text;
    }
    static const std::string& FalseText() {
        static const std::string text("False");
        return text;
    }
    static const std::string& InvalidText() {
        static const std::string text("Invalid");
        return text;
    }
    static std::string& ValueWorkText() {
        static std::string text;
        return text;
    }
    static std::string& PrevWorkText() {
        static std::string text;
        return text;
    }
};

}  // namespace nvlcfg
