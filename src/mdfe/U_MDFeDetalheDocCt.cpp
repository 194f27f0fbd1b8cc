#include "mdfe/U_MDFeDetalheDocCt.h"

#include "forms/exit_handler.h"
#include "mdfe/mdfe_documento_comum.h"
#include "mdfe/mdfe_rotinas.h"
#include "platform/core/error.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/guarded.h"

#include <QGridLayout>
#include <QToolButton>

using namespace mdfe::documento;

QPointer<TF_MDFeDetalheDocCt> F_MDFeDetalheDocCt;

TF_MDFeDetalheDocCt::TF_MDFeDetalheDocCt(ui::DataSource* DS_Documentos, QWidget* parent)
    : TF_DetailGrid5(parent), m_documentos(DS_Documentos)
{
    setObjectName(QStringLiteral("F_MDFeDetalheDocCt"));
    setWindowTitle(QStringLiteral("Detalhes CT Papel Manifesto Eletrônico de Documentos Fiscais - MDFe"));
    QWidget* area = clientArea();
    auto* grade = new QGridLayout(area);

    edtMunicipio = novoEdit(area, "edtMunicipio", DS_Documentos, "MUNICIPIO_DESCARREGAMENTO_ID");
    btnMunicipio = novoBotaoPesquisa(area, "btnMunicipio");
    txtMunicipio = novoTexto(area, "txtMunicipio", DS_Documentos, "MUNICIPIO_DESCARREGAMENTO_NOM");
    linha(grade, QStringLiteral("Município Descarregamento"), edtMunicipio, btnMunicipio, txtMunicipio);
    edtNumero = novoEdit(area, "edtNumero", DS_Documentos, "NUMERO_DOCUMENTO");
    edtNumero->setMaxLength(20);
    linha(grade, QStringLiteral("Número"), edtNumero);
    edtSerie = novoEdit(area, "edtSerie", DS_Documentos, "SERIE");
    edtSerie->setMaxLength(3);
    linha(grade, QStringLiteral("Série"), edtSerie);
    edtDataEmissao = novoEdit(area, "edtDataEmissao", DS_Documentos, "DATA_EMISSAO");
    linha(grade, QStringLiteral("Data Emissão"), edtDataEmissao);
    edtValorTotal = novoEdit(area, "edtValorTotal", DS_Documentos, "VALOR_TOTAL_CARGA");
    linha(grade, QStringLiteral("Valor Total"), edtValorTotal);
    edtPesoBruto = novoEdit(area, "edtPesoBruto", DS_Documentos, "PESO_TOTAL_CARGA");
    linha(grade, QStringLiteral("Peso Bruto"), edtPesoBruto);
    edtDestinatario = novoEdit(area, "edtDestinatario", DS_Documentos, "DESTINATARIO_ID_ENTIDADE");
    btnDestinatario = novoBotaoPesquisa(area, "btnDestinatario");
    txtDestinatario = novoTexto(area, "txtDestinatario", DS_Documentos, "RAZAO_SOCIAL");
    linha(grade, QStringLiteral("Destinatário"), edtDestinatario, btnDestinatario, txtDestinatario);
    grade->setRowStretch(grade->rowCount(), 1);

    ui::connectGuarded(btnMunicipio, &QToolButton::clicked, this, &TF_MDFeDetalheDocCt::btnMunicipioClick);
    ui::connectGuarded(btnDestinatario, &QToolButton::clicked, this,
                       &TF_MDFeDetalheDocCt::btnDestinatarioClick);
    forms::setOnExit(edtMunicipio, [this](QObject*) { edtMunicipioExit(); });
    forms::setOnExit(edtDestinatario, [this](QObject*) { edtDestinatarioExit(); });
    mdfe::ligaF3(edtMunicipio, btnMunicipio);
    mdfe::ligaF3(edtDestinatario, btnDestinatario);

    FirstTabField = edtMunicipio;
    FormCreate();
}

TF_MDFeDetalheDocCt::~TF_MDFeDetalheDocCt() = default;

void TF_MDFeDetalheDocCt::FormCreate() {}

db::DataSet& TF_MDFeDetalheDocCt::documento() const
{
    if (!m_documentos || !m_documentos->dataSet())
        throw platform::Error(QStringLiteral("Os documentos do MDFe não estão disponíveis."));
    return *m_documentos->dataSet();
}

void TF_MDFeDetalheDocCt::FormShow()
{
    TF_DetailGrid5::FormShow();
    edtMunicipioExit();
    focaSePuder(edtMunicipio);
}

void TF_MDFeDetalheDocCt::btnMunicipioClick()
{
    mdfe::btnPesquisa(pesquisaMunicipio(), edtMunicipio, true);
}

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
