#pragma once
// The plug-in-side bases of string-configured (classic) handler class definitions. A classic
// definition derives from one base, answers the IHcdOld operations it needs and leaves the rest
// to IHcdOld's defaults. The base makes it a complete CHcdWrapper: identity, property pages,
// generic, summary, validation, auditing and paths come from the embedded CHcdTranslate over
// the definition's own IHcdOld; data persistence (kit defaults) and, in the dynamic bases, the
// change checks come from the definition itself. Upgrading is offered by the Ex bases only.
//
// The interface bases are private: the tools reach a definition only through the wrapper's
// pointers. The objects are meant to be statics of their plug-in, registered by its HCDProc;
// the translate's Release call at destruction reaches the base's own Release, which does
// nothing. One thread.
#include <HcdKit/HcdTranslate.h>

#include <Strandel/QZString.h>

#include <cstdint>
#include <list>
#include <string>

// One row of a page type as a classic definition lays it out.
struct PageTypeRecord {
    std::string name;
    std::int32_t row = 0;     // counted from 0
    std::int32_t column = 0;  // first column, counted from 0
    std::int32_t length = 0;  // in characters
    std::int32_t extra = 0;
    std::string text;
};

namespace hcdkit::detail {

// What every classic base shares: the IHcdOld answers the bases give and the row-record
// operation with the definition's page configuration.
class CClassicDefinition : public IHcdOld {
public:
    // The row records of page type `pageType` laid out by `pageConfig` (the record set's page
    // configuration string, possibly empty), appended to `records`.
    virtual void GetPageTypeRecords(int pageType, const qz::QZString& pageConfig,
                                    std::list<PageTypeRecord>& records) = 0;
    // The names of the rows laid out by an empty page configuration.
    void GetPageTypeRecords(int pageTypeIndex, std::list<std::string>& records) override;
    // The definitions are statics of their module: nothing to release.
    void Release() override {}

protected:
    ~CClassicDefinition() = default;
};

}  // namespace hcdkit::detail

// A classic definition whose handlers have no dynamic record sets: no change checks, so the
// kit answers null for its class's change-impact interface and every change asks for a
// restart.
class IHCDClassicStatic : public CHcdWrapper,
                          private hcdkit::detail::CClassicDefinition,
                          private IHcdDataPersistence {
public:
    IHCDClassicStatic(const IHCDClassicStatic&) = delete;
    IHCDClassicStatic& operator=(const IHCDClassicStatic&) = delete;
    ~IHCDClassicStatic() override = default;

    // The row records of a page type; see CClassicDefinition.
    void PageTypeRecords(int pageType, const qz::QZString& pageConfig,
                         std::list<PageTypeRecord>& records) {
        GetPageTypeRecords(pageType, pageConfig, records);
    }

protected:
    explicit IHCDClassicStatic(bool withUpgrading = false);

private:
    CHcdTranslate m_translate;
};

// IHCDClassicStatic that hands on the translate's upgrading interface.
class IHCDClassicStaticEx : public IHCDClassicStatic {
protected:
    IHCDClassicStaticEx() : IHCDClassicStatic(true) {}
};

// A classic definition whose handlers may have dynamic record sets: it answers the six
// class-specific change checks itself; the later checks keep the kit's defaults.
class IHCDClassicDynamic : public CHcdWrapper,
                           private hcdkit::detail::CClassicDefinition,
                           private IHcdConfigChangesAction,
                           private IHcdDataPersistence {
public:
    IHCDClassicDynamic(const IHCDClassicDynamic&) = delete;
    IHCDClassicDynamic& operator=(const IHCDClassicDynamic&) = delete;
    ~IHCDClassicDynamic() override = default;

    void PageTypeRecords(int pageType, const qz::QZString& pageConfig,
                         std::list<PageTypeRecord>& records) {
        GetPageTypeRecords(pageType, pageConfig, records);
    }

protected:
    explicit IHCDClassicDynamic(bool withUpgrading = false);

private:
    CHcdTranslate m_translate;
};

// IHCDClassicDynamic that hands on the translate's upgrading interface.
class IHCDClassicDynamicEx : public IHCDClassicDynamic {
protected:
    IHCDClassicDynamicEx() : IHCDClassicDynamic(true) {}
};
