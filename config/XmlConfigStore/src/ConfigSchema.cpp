#include "ConfigSchema.h"

// The schema of configuration files. Every element is declared globally, so a document whose
// root is any of them validates; the reader handles the elements it knows as it meets them.
namespace {
const char kSchema[] = R"XSD(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" elementFormDefault="qualified" attributeFormDefault="unqualified">
  <xs:element name="property">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="value" type="xs:string" minOccurs="0" maxOccurs="unbounded"/>
        <xs:element ref="property" minOccurs="0" maxOccurs="unbounded"/>
      </xs:sequence>
      <xs:attribute name="name" type="xs:string" use="required"/>
      <xs:attribute name="value" type="xs:string" use="optional"/>
    </xs:complexType>
  </xs:element>
  <xs:element name="handler">
    <xs:complexType>
      <xs:all>
        <xs:element name="handlerprops" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="property" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="outputgate" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="property" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="scheduledrestart" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="property" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="mappedstringformatting" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="property" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="chainimport" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="property" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="pageformatting" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="property" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="tradecapture" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="property" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="persistdata" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="property" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="componentfailover" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="property" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="vpi" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="property" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="fulltick" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="property" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="recordsets" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="recordset" minOccurs="0" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
      </xs:all>
      <xs:attribute name="name" type="xs:string" use="required"/>
      <xs:attribute name="class" type="xs:string" use="required"/>
      <xs:attribute name="comment" type="xs:string" use="optional"/>
      <xs:attribute name="partitionname" type="xs:string" use="optional"/>
      <xs:attribute name="version" type="xs:int" use="required"/>
      <xs:attribute name="filtering" type="xs:int" use="optional"/>
      <xs:attribute name="delayedpageimages" type="xs:boolean" use="optional"/>
    </xs:complexType>
  </xs:element>
  <xs:element name="plxconfig">
    <xs:complexType>
      <xs:all>
        <xs:element name="partitions" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="partition" minOccurs="0" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="handlers" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="handler" minOccurs="0" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
      </xs:all>
      <xs:attribute name="version" type="xs:int" use="required"/>
    </xs:complexType>
  </xs:element>
  <xs:element name="nuvolarconfig">
    <xs:complexType>
      <xs:all>
        <xs:element name="partitions" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="partition" minOccurs="0" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="handlers" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="handler" minOccurs="0" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
      </xs:all>
      <xs:attribute name="version" type="xs:int" use="required"/>
    </xs:complexType>
  </xs:element>
  <xs:element name="recordset">
    <xs:complexType>
      <xs:all>
        <xs:element name="recordsetprops" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="property" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="chainfileimport" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="property" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="recsetoutputcontrol" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="property" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="validation" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="property" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="pagestripping" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="property" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="pageformatting" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="property" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="residual" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="property" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="pagebuildcfg" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="property" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="outputgate" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="property" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="fields" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="field" minOccurs="0" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="records" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="record" minOccurs="0" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="recordsetsources" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="recordsetsource" minOccurs="0" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
      </xs:all>
      <xs:attribute name="name" type="xs:string" use="required"/>
      <xs:attribute name="comment" type="xs:string" use="optional"/>
      <xs:attribute name="dynamic" type="xs:boolean" use="required"/>
      <xs:attribute name="dynamicfields" type="xs:boolean" use="optional"/>
      <xs:attribute name="maxdynrecs" type="xs:int" use="optional"/>
      <xs:attribute name="partitionname" type="xs:string" use="optional"/>
      <xs:attribute name="pagebased" type="xs:boolean" use="required"/>
      <xs:attribute name="pagetype" type="xs:string" use="optional"/>
      <xs:attribute name="filtering" type="xs:int" use="optional"/>
      <xs:attribute name="version" type="xs:int" use="required"/>
      <xs:attribute name="dynrecnamesourcefield" type="xs:string" use="optional"/>
      <xs:attribute name="pagebuildbased" type="xs:boolean" use="optional"/>
      <xs:attribute name="dynamicpage" type="xs:boolean"/>
    </xs:complexType>
  </xs:element>
  <xs:element name="recordsetsource">
    <xs:complexType>
      <xs:attribute name="name" type="xs:string" use="required"/>
      <xs:attribute name="sourcehandler" type="xs:string" use="required"/>
      <xs:attribute name="sourcerecordset" type="xs:string" use="required"/>
      <xs:attribute name="comment" type="xs:string" use="optional"/>
      <xs:attribute name="dynrecnamesourcefield" type="xs:string" use="optional"/>
    </xs:complexType>
  </xs:element>
  <xs:element name="field">
    <xs:complexType>
      <xs:attribute name="name" type="xs:string" use="required"/>
      <xs:attribute name="length" type="xs:int" use="required"/>
      <xs:attribute name="row" type="xs:int" use="optional"/>
      <xs:attribute name="col" type="xs:int" use="optional"/>
      <xs:attribute name="source" type="xs:string" use="optional"/>
      <xs:attribute name="sourcefield" type="xs:string" use="optional"/>
      <xs:attribute name="calculated" type="xs:boolean" use="optional"/>
      <xs:attribute name="comment" type="xs:string" use="optional"/>
      <xs:attribute name="alignment" type="xs:string" use="optional"/>
      <xs:attribute name="format" type="xs:string" use="optional"/>
      <xs:attribute name="scale" type="xs:integer" use="optional"/>
      <xs:attribute name="contributed" type="xs:boolean" use="optional"/>
      <xs:attribute name="formula" type="xs:string" use="optional"/>
      <xs:attribute name="mappedformat" type="xs:string" use="optional"/>
      <xs:attribute name="derivedschedule" type="xs:string" use="optional"/>
      <xs:attribute name="historysize" type="xs:int" use="optional"/>
    </xs:complexType>
  </xs:element>
  <xs:element name="record">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="recordprops" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="property" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="pagebuildcfg" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:element ref="property" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element ref="recordsource" minOccurs="0" maxOccurs="unbounded">
          <xs:annotation>
            <xs:documentation>The name in the recordsource should be the same as one of the recordsetsource names in the recordset.</xs:documentation>
          </xs:annotation>
        </xs:element>
      </xs:sequence>
      <xs:attribute name="name" type="xs:string" use="required"/>
      <xs:attribute name="comment" type="xs:string" use="optional"/>
    </xs:complexType>
  </xs:element>
  <xs:element name="pagedetails">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="pagebased" type="xs:boolean"/>
        <xs:element name="pagetype" type="xs:string" minOccurs="0"/>
      </xs:sequence>
    </xs:complexType>
  </xs:element>
  <xs:element name="partition">
    <xs:complexType>
      <xs:attribute name="name" type="xs:string" use="required"/>
      <xs:attribute name="comment" type="xs:string" use="optional"/>
    </xs:complexType>
  </xs:element>
  <xs:element name="format">
    <xs:complexType>
      <xs:attribute name="name" type="xs:string" use="required"/>
      <xs:attribute name="type" type="xs:string" use="required"/>
      <xs:attribute name="pattern" type="xs:string" use="required"/>
      <xs:attribute name="justification" type="xs:string" use="required"/>
      <xs:attribute name="comment" type="xs:string" use="optional"/>
    </xs:complexType>
  </xs:element>
  <xs:element name="recordsource">
    <xs:complexType>
      <xs:attribute name="source" type="xs:string" use="required"/>
      <xs:attribute name="record" type="xs:string" use="required"/>
    </xs:complexType>
  </xs:element>
  <xs:element name="multidaytime">
    <xs:complexType>
      <xs:attribute name="day" type="xs:string" use="required"/>
      <xs:attribute name="time" type="xs:string" use="required"/>
    </xs:complexType>
  </xs:element>
</xs:schema>
)XSD";
}  // namespace

std::string_view ConfigFileSchema() {
    return std::string_view(kSchema, sizeof kSchema - 1);
}
