/*
 * Builds a data-entry form whose fields are bound to the row behind the data source it is given.
 * The constructor lays out the rows and then connects each of the two lookups to a click handler,
 * which opens the search, and an exit handler, which works on the document row and the description
 * text.
 */
#include "mdfe/U_MDFeDetalheDocCt.h"

#include "mdfe/mdfe_documento_comum.h"
#include "platform/ui/db_controls.h"

#include <QGridLayout>

using namespace mdfe::documento;

// QPointer does not own the form and turns null by itself when the form is destroyed, so test it
// before use.
QPointer<TF_MDFeDetalheDocCt> F_MDFeDetalheDocCt;

TF_MDFeDetalheDocCt::TF_MDFeDetalheDocCt(ui::DataSource* DS_Documentos, QWidget* parent)
    : mdfe::FormDocumento(
          DS_Documentos, QStringLiteral("F_MDFeDetalheDocCt"),
          QStringLiteral("Detalhes CT Papel Manifesto Eletrônico de Documentos Fiscais - MDFe"), parent)
{
    linhaPesquisa(QStringLiteral("Município Descarregamento"), "Municipio", "MUNICIPIO_DESCARREGAMENTO_ID",
                  "MUNICIPIO_DESCARREGAMENTO_NOM", edtMunicipio, btnMunicipio, txtMunicipio);
    edtNumero = edit("edtNumero", "NUMERO_DOCUMENTO");
    edtNumero->setMaxLength(20);
    linha(QStringLiteral("Número"), edtNumero);
    edtSerie = edit("edtSerie", "SERIE");
    edtSerie->setMaxLength(3);
    linha(QStringLiteral("Série"), edtSerie);
    edtDataEmissao = edit("edtDataEmissao", "DATA_EMISSAO");
    linha(QStringLiteral("Data Emissão"), edtDataEmissao);
    linhasCarga(edtValorTotal, edtPesoBruto);
    linhaPesquisa(QStringLiteral("Destinatário"), "Destinatario", "DESTINATARIO_ID_ENTIDADE", "RAZAO_SOCIAL",
                  edtDestinatario, btnDestinatario, txtDestinatario);
    // Must follow the last added row: rowCount() is one past the last index, so with rows 0 to 6
    // the stretch goes to empty row 7 and the fields stay packed at the top.
    grade()->setRowStretch(grade()->rowCount(), 1);

    ligaPesquisa(edtMunicipio, btnMunicipio, &TF_MDFeDetalheDocCt::btnMunicipioClick,
                 &TF_MDFeDetalheDocCt::edtMunicipioExit);
    ligaPesquisa(edtDestinatario, btnDestinatario, &TF_MDFeDetalheDocCt::btnDestinatarioClick,
                 &TF_MDFeDetalheDocCt::edtDestinatarioExit);

    FirstTabField = edtMunicipio;
}

TF_MDFeDetalheDocCt::~TF_MDFeDetalheDocCt() = default;

void TF_MDFeDetalheDocCt::FormShow()
{
    FormDocumento::FormShow();
    // Called directly because showing the form is not a focus change; only the municipality lookup
    // is run here, not the recipient's.
    edtMunicipioExit();
    focaSePuder(edtMunicipio);
}

void TF_MDFeDetalheDocCt::btnMunicipioClick()
{
    mdfe::btnPesquisa(pesquisaMunicipio(), edtMunicipio, true);
}

// Passes the document row rather than the edit box, so it can also run from FormShow, before
// anything is typed.
void TF_MDFeDetalheDocCt::edtMunicipioExit()
{
    saidaMunicipioDescarregamento(documento(), txtMunicipio);
}

void TF_MDFeDetalheDocCt::btnDestinatarioClick()
{
    mdfe::btnPesquisa(pesquisaEntidadePorId(), edtDestinatario, true);
}

void TF_MDFeDetalheDocCt::edtDestinatarioExit()
{
    saidaDestinatarioPorId(documento(), txtDestinatario);
}
