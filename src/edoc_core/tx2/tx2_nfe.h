#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The NF-e as TX2 lines: the rules that turn the rows of the note views (merva_nfe.vw_nfe2,
// vw_item_nfe2, vw_fatura2, vw_comercio_exterior2) into the kit's keys. A view column named after a
// key goes out as it is; the keys with rules are computed from the views' other columns. Each
// function takes rows (column names in upper case) and gives lines, so that the rules run without
// a database; gerarTX2NFe (tx2_nfe_banco.h) reads the rows and calls them.

using LinhaNFe = QVariantMap;

// What the note's rules depend on besides its rows.
struct ContextoTX2NFe
{
    // The company's layout version (`versao_xml`): a text beginning with "3" is layout 3, any
    // other layout 4.
    QString versaoXml = QStringLiteral("4.00");
    bool layout3() const { return versaoXml.trimmed().startsWith(QLatin1Char('3')); }
    // The technical notes in force for the note.
    bool nt2019001_162 = false;
    bool nt2020005_100 = false;
    bool nt2020005_120 = false;
    bool nt2020006_110 = false;
    bool nt2020006_100 = false;
    bool nt2023004_111 = false;
    // Whether an item of the note has the ICMS code 900, 051/151/251, 002/015/053.
    bool existeCST900 = false;
    bool existeCST51 = false;
    bool existeCSTMonofasica = false;
    // NAO_ENVIAR_TRANSP_OP_INTERMUN of the company's sales parameters.
    int naoEnviaTransp = 0;
    // The installation sells in boxes: items measured by expedited quantity go out by the box.
    bool unidadeCaixa = false;
    // The printer the header's `impressora` names; empty: none.
    QString impressora;
    // The responsible technician's hash, empty when the company does not send it.
    QString hashCSRT;
    // The emitter's time offset, written after every date-time.
    QString fuso = QStringLiteral("-03:00");
    // The database server's date.
    QDate hoje;
};

// Row helpers: a column of a row, null when absent.
QVariant campoNFe(const LinhaNFe& linha, const QString& coluna);
// "KEY=value" of a non-null value (one trimmed line); nothing for null.
void escreverCampoNFe(QStringList& linhas, const QString& chave, const QVariant& valor);

// The header keys of one note (the row of vw_nfe2), in the layout's order.
QStringList linhasCabecalhoNFe(const LinhaNFe& nota, const ContextoTX2NFe& contexto);
// The keys of one item (the row of vw_item_nfe2; `nItem` its row number), in the layout's order.
// For a box-unit installation an item with QUANTIDADE_EXPEDIDA 1 and QUANTIDADE_EMBALAGEM above 1
// goes by the box ("CX"): its box GTIN (EAN14, when EAN14_VALIDO is 1) and the quantity and unit
// value of a box.
QStringList linhasItemNFe(const LinhaNFe& item, int nItem, const ContextoTX2NFe& contexto);
// The ICMS keys of an item alone (a part of linhasItemNFe).
QStringList linhasICMSItemNFe(const LinhaNFe& item, const ContextoTX2NFe& contexto);

// The collection block: the invoice and its instalments (rows of vw_fatura2 with a positive
// instalment, in due order), nothing without rows. `ambiente` is the company's environment
// (1 production, 2 homologation).
QStringList linhasCobrancaNFe(const QList<LinhaNFe>& fatura, int ambiente, const QDate& hoje);
// The export keys appended to the header (no block of their own): from the note's foreign-trade
// row, or for an export note from its loading state and place; nothing for other notes.
QStringList linhasExportacaoNFe(const LinhaNFe& nota, const LinhaNFe* comercioExterior);
// The taxpayer observation: the first of a branch transfer's observation ("Filial", ORIGEM 'F' and
// OBS_CONT), the early-slaughter incentive map ("Precoce_MS", ITENS_PRECOCE above 0 and
// NUMERO_MAPA_INCENTIVO) and the container's coverage value ("ValorContainer",
// INFORMA_VALOR_CONTAINER_OBS 1 and VALOR_COBERTURA_CONTAINER); nothing when none applies.
QStringList linhasObservacaoContribuinteNFe(const LinhaNFe& nota);
// One referenced document ("Nref" part) of a row of MERVA_NFE.NOTA_REFERENCIADA, by its TIPO: a
// complemented note ('C'), a returned document ('D', a key, a CT-e key or a paper or producer note,
// the old keys for a layout version beginning with "2"), a fiscal-printer coupon ('F'), a rural
// producer's note ('P'), or any other kind's key alone.
QStringList linhasReferenciaNFe(const LinhaNFe& referencia, const QString& versaoXml);
// An item's import declaration (a row of the item's DI) with its additions: the "DI" part.
QStringList linhasDeclaracaoImportacaoNFe(const LinhaNFe& di, const QList<LinhaNFe>& adicoes,
                                          const ContextoTX2NFe& contexto);
// An item's presumed-credit part ("I05G"), when the item has a credit and the note allows it.
QStringList linhasCreditoPresumidoNFe(const LinhaNFe& item, const ContextoTX2NFe& contexto);

// The note's key inside ID_A03 ("NFe" + 44 digits).
QString chaveDoIdNFe(const QString& idA03);
