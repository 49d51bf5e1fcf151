<?xml version="1.0" encoding="ISO-8859-1"?>
<!--
  Style sheet of the tavicore XML result document: shows the document as a
  web page. The report text of the data blocks and elements is preformatted
  and stays as written; headers become headings, anchors keep the names the
  navigation tree links to, citations are set apart, and every other element
  gets a small caption with its name and attributes.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="ISO-8859-1"/>

  <xsl:template match="/Tavimoro">
    <html>
      <head>
        <title>Tavimoro results</title>
        <style>
          body { background-color: white; font-family: verdana, helvetica, sans-serif; font-size: 9pt; }
          pre { font-family: "Courier New", monospace; font-size: 9pt; margin: 0; }
          h2 { font-size: 12pt; color: #203060; border-bottom: 1px solid #203060; margin: 18px 0 6px 0; }
          .element { margin: 6px 0; padding: 2px 6px; border-left: 3px solid #c0c8e0; }
          .caption { color: #707070; font-size: 8pt; }
          .reference { font-style: italic; margin: 4px 0 4px 24px; }
        </style>
      </head>
      <body>
        <xsl:apply-templates/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="data">
    <xsl:if test="normalize-space(.)">
      <pre><xsl:value-of select="."/></pre>
    </xsl:if>
  </xsl:template>

  <xsl:template match="header">
    <h2><xsl:value-of select="normalize-space(.)"/></h2>
  </xsl:template>

  <xsl:template match="A">
    <a name="{@NAME}" id="{@NAME}"></a>
  </xsl:template>

  <xsl:template match="Reference | reference">
    <div class="reference"><xsl:value-of select="."/></div>
  </xsl:template>

  <xsl:template match="*">
    <div class="element">
      <div class="caption">
        <xsl:value-of select="local-name()"/>
        <xsl:for-each select="@*">
          <xsl:text> </xsl:text>
          <xsl:value-of select="local-name()"/>
          <xsl:text>: </xsl:text>
          <xsl:value-of select="."/>
        </xsl:for-each>
      </div>
      <pre><xsl:apply-templates/></pre>
    </div>
  </xsl:template>
</xsl:stylesheet>
