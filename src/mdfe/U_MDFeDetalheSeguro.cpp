#include "mdfe/U_MDFeDetalheSeguro.h"

#include "frame/U_MERVA.h"
#include "mdfe/mdfe_controles_tela.h"
#include "mdfe/mdfe_documento_comum.h"
#include "mdfe/mdfe_sql.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

using namespace mdfe::documento;

namespace {

const QString kSemAverbacao = QStringLiteral("00000000000000000000");

} // namespace

TF_MDFeDetalheSeguro::TF_MDFeDetalheSeguro(ui::DataSource* DS_mdfe_seguro, ui::DataSource* manifesto,
                                           QWidget* parent)
    : TF_DetailGrid5(parent), m_apolice(DS_mdfe_seguro), m_manifesto(manifesto)
{
    setObjectName(QStringLiteral("F_MDFeDetalheSeguro"));
    setWindowTitle(QStringLiteral("Detalhe Seguro"));

    Q_Responsavel = new db::Query(this);
    Q_Responsavel->setObjectName(QStringLiteral("Q_Responsavel"));
    Q_Responsavel->setSqlText(mdfe::sql::responsaveisSeguro());
    auto* dsResponsavel = new ui::DataSource(this, Q_Responsavel);

    Q_Averbacao = new db::Query(this);
    Q_Averbacao->setObjectName(QStringLiteral("Q_Averbacao"));
    Q_Averbacao->setSqlText(mdfe::sql::consultaAverbacoes());
    Q_Averbacao->setCachedUpdates(true);
    Q_Averbacao->setUpdateObject(mdfe::sql::gravacaoAverbacoes());
    Q_Averbacao->afterInsert = [this](db::DataSet& ds) { Q_AverbacaoAfterInsert(ds); };
    Q_Averbacao->beforePost = [this](db::DataSet& ds) { Q_AverbacaoBeforePost(ds); };
    Q_Averbacao->afterPost = [this](db::DataSet& ds) { Q_AverbacaoAfterPost(ds); };
    Q_Averbacao->afterDelete = [](db::DataSet& ds) { ds.applyAndCommitUpdates(); };
    DS_Averbacao = new ui::DataSource(this, Q_Averbacao);
    DS_Averbacao->setObjectName(QStringLiteral("DS_Averbacao"));

    QWidget* area = clientArea();
    auto* grade = new QGridLayout(area);
    lcbResponsavelSeguro = new ui::DBLookupComboBox(area);
    lcbResponsavelSeguro->setObjectName(QStringLiteral("lcbResponsavelSeguro"));
    lcbResponsavelSeguro->setDataSource(DS_mdfe_seguro);
    lcbResponsavelSeguro->setDataField(QStringLiteral("RESPONSAVEL_SEGURO"));
    lcbResponsavelSeguro->setListSource(dsResponsavel);
    lcbResponsavelSeguro->setKeyField(QStringLiteral("CODIGO"));
    lcbResponsavelSeguro->setListField(QStringLiteral("DESCRICAO"));
    linha(grade, QStringLiteral("Responsável Seguro"), lcbResponsavelSeguro);
    edtSeguradora = novoEdit(area, "edtSeguradora", DS_mdfe_seguro, "NOME_SEGURADORA");
    edtSeguradora->setCharCase(ui::DBEdit::CharCase::Upper);
    mdfe::larguraDeNome(edtSeguradora);
    linha(grade, QStringLiteral("Nome Seguradora"), edtSeguradora);
    edtNumeroApolice = novoEdit(area, "edtNumeroApolice", DS_mdfe_seguro, "NUMERO_APOLICE");
    edtNumeroApolice->setCharCase(ui::DBEdit::CharCase::Upper);
    linha(grade, QStringLiteral("Número Apólice"), edtNumeroApolice);
    DBEditcnpjresp = novoEdit(area, "DBEditcnpjresp", DS_mdfe_seguro, "CNPJ_RESPONSAVEL");
    linha(grade, QStringLiteral("CNPJ Responsável"), DBEditcnpjresp);
    edtCnpjSeguradora = novoEdit(area, "edtCnpjSeguradora", DS_mdfe_seguro, "CNPJ_SEGURADORA");
    linha(grade, QStringLiteral("CNPJ Seguradora"), edtCnpjSeguradora);

    grpAverbacao = new QGroupBox(QStringLiteral("Averbação"), area);
    grpAverbacao->setObjectName(QStringLiteral("grpAverbacao"));
    auto* averbacao = new QHBoxLayout(grpAverbacao);
    cxGridAverbacao = new ui::DBGrid(grpAverbacao);
    cxGridAverbacao->setObjectName(QStringLiteral("cxGridAverbacao"));
    cxGridAverbacao->setDataSource(DS_Averbacao);
    ui::DataSetModel::ColumnDef numero;
    numero.fieldName = QStringLiteral("NUMERO_AVERBACAO");
    numero.title = QStringLiteral("Número Averbação");
    numero.editable = true;
    numero.name = QStringLiteral("NUMERO_AVERBACAO");
    cxGridAverbacao->setColumns({numero});
    auto* botoes = new QVBoxLayout;
    btnIncluirAverbacao = new QToolButton(grpAverbacao);
    btnIncluirAverbacao->setObjectName(QStringLiteral("btnIncluirAverbacao"));
    btnIncluirAverbacao->setText(QStringLiteral("+"));
    btnExcluirAverbacao = new QToolButton(grpAverbacao);
    btnExcluirAverbacao->setObjectName(QStringLiteral("btnExcluirAverbacao"));
    btnExcluirAverbacao->setText(QStringLiteral("-"));
    botoes->addWidget(btnIncluirAverbacao);
    botoes->addWidget(btnExcluirAverbacao);
    botoes->addStretch(1);
    averbacao->addWidget(cxGridAverbacao, 1);
    averbacao->addLayout(botoes);
    grade->addWidget(grpAverbacao, grade->rowCount(), 0, 1, 4);

    ui::connectGuarded(btnIncluirAverbacao, &QToolButton::clicked, this,
                       &TF_MDFeDetalheSeguro::btnIncluirAverbacaoClick);
    ui::connectGuarded(btnExcluirAverbacao, &QToolButton::clicked, this,
                       &TF_MDFeDetalheSeguro::btnExcluirAverbacaoClick);
    FirstTabField = lcbResponsavelSeguro;
}

TF_MDFeDetalheSeguro::~TF_MDFeDetalheSeguro() = default;

db::DataSet& TF_MDFeDetalheSeguro::apolice() const
{
    if (!m_apolice || !m_apolice->dataSet())
        throw platform::Error(QStringLiteral("Os seguros do MDFe não estão disponíveis."));
    return *m_apolice->dataSet();
}

void TF_MDFeDetalheSeguro::reabreAverbacoes()
{
    Q_Averbacao->close();
    Q_Averbacao->paramByName(QStringLiteral("id_mdfe_seguro"))
        .setValue(apolice().fieldByName(QStringLiteral("ID_MDFE_SEGURO")).value());
    Q_Averbacao->open();
}

void TF_MDFeDetalheSeguro::FormShow()
{
    TF_DetailGrid5::FormShow();
    Q_Responsavel->close();
    Q_Responsavel->open();
    lcbResponsavelSeguro->reload();
    reabreAverbacoes();
}

void TF_MDFeDetalheSeguro::btnIncluirAverbacaoClick()
{
    // The endorsements need a stored policy to belong to.
    if (apolice().state() == db::DataSetState::Insert) {
        Grava();
        Altera();
        reabreAverbacoes();
    }
    Q_Averbacao->append();
}

void TF_MDFeDetalheSeguro::btnExcluirAverbacaoClick()
{
    if (apolice().state() == db::DataSetState::Insert) {
        Grava();
        Altera();
        reabreAverbacoes();
    }
    if (Q_Averbacao->active() && !Q_Averbacao->isEmpty())
        Q_Averbacao->remove();
}

void TF_MDFeDetalheSeguro::Q_AverbacaoAfterInsert(db::DataSet& DataSet)
{
    DataSet.fieldByName(QStringLiteral("ID_MDFE_SEGURO_AVERBACAO"))
        .setValue(GeraSequencial(QStringLiteral("merva_fis.sq_mdfe_seguro_averbacao")));
    DataSet.fieldByName(QStringLiteral("ID_MDFE_SEGURO"))
        .setValue(apolice().fieldByName(QStringLiteral("ID_MDFE_SEGURO")).value());
}

void TF_MDFeDetalheSeguro::Q_AverbacaoBeforePost(db::DataSet& DataSet)
{
    const db::Field& numero = DataSet.fieldByName(QStringLiteral("NUMERO_AVERBACAO"));
    if (numero.isNull() || numero.asString().trimmed().isEmpty()) {
        ui::warning(QStringLiteral("Atenção! É obrigatório informar a averbação!"));
        throw platform::Abort();
    }
}

void TF_MDFeDetalheSeguro::Q_AverbacaoAfterPost(db::DataSet& DataSet)
{
    DataSet.applyAndCommitUpdates();
    const QString numero = DataSet.fieldByName(QStringLiteral("NUMERO_AVERBACAO")).asString();
    if (numero == kSemAverbacao || !m_manifesto || !m_manifesto->dataSet())
        return;
    db::Field& informacao = m_manifesto->dataSet()->fieldByName(QStringLiteral("INFORMACAO_COMPLEMENTAR"));
    const QString acrescimo = QStringLiteral(" NUMERO DE AVERBACAO: ") + numero;
    // A number posted again is already in the text; "22" is not there because "222" is.
    const QRegularExpression jaInformado(QRegularExpression::escape(acrescimo) + QStringLiteral("(?=\\s|$)"));
    if (informacao.asString().contains(jaInformado))
        return;
    informacao.setValue(informacao.asString() + acrescimo);
}

void TF_MDFeDetalheSeguro::B_GravaClick()
{
    TF_DetailGrid5::B_GravaClick();
    if (Q_Averbacao->inEditOrInsert())
        Q_Averbacao->post();
}
