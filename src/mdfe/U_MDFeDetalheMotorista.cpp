#include "mdfe/U_MDFeDetalheMotorista.h"

#include "forms/exit_handler.h"
#include "frame/U_MERVA.h"
#include "mdfe/mdfe_controles_tela.h"
#include "mdfe/mdfe_documento_comum.h"
#include "mdfe/mdfe_entidade.h"
#include "mdfe/mdfe_rotinas.h"
#include "mdfe/mdfe_sql.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"

#include <QGridLayout>
#include <QToolButton>

using namespace mdfe::documento;

TF_MDFeDetalheMotorista::TF_MDFeDetalheMotorista(ui::DataSource* ds_Motorista, QWidget* parent)
    : TF_DetailGrid5(parent), m_motorista(ds_Motorista)
{
    setObjectName(QStringLiteral("F_MDFeDetalheMotorista"));
    setWindowTitle(QStringLiteral("Detalhe MDFe Motorista"));
    QWidget* area = clientArea();
    auto* grade = new QGridLayout(area);
    dbeMotorista = novoEdit(area, "dbeMotorista", ds_Motorista, "CODIGO_FUNCIONARIO");
    btnPesquisaMotorista = novoBotaoPesquisa(area, "btnPesquisaMotorista");
    linha(grade, QStringLiteral("Motorista"), dbeMotorista, btnPesquisaMotorista);
    dbeCPF = novoEdit(area, "dbeCPF", ds_Motorista, "CPF");
    linha(grade, QStringLiteral("CPF"), dbeCPF);
    dbeNome = novoEdit(area, "dbeNome", ds_Motorista, "NOME");
    dbeNome->setCharCase(ui::DBEdit::CharCase::Upper);
    mdfe::larguraDeNome(dbeNome);
    linha(grade, QStringLiteral("Nome"), dbeNome);
    grade->setRowStretch(grade->rowCount(), 1);

    ui::connectGuarded(btnPesquisaMotorista, &QToolButton::clicked, this,
                       &TF_MDFeDetalheMotorista::btnPesquisaMotoristaClick);
    forms::setOnExit(dbeMotorista, [this](QObject*) { dbeMotoristaExit(); });
    mdfe::ligaF3(dbeMotorista, btnPesquisaMotorista);
    FirstTabField = dbeMotorista;
}

TF_MDFeDetalheMotorista::~TF_MDFeDetalheMotorista() = default;

db::DataSet& TF_MDFeDetalheMotorista::motorista() const
{
    if (!m_motorista || !m_motorista->dataSet())
        throw platform::Error(QStringLiteral("Os motoristas do MDFe não estão disponíveis."));
    return *m_motorista->dataSet();
}

void TF_MDFeDetalheMotorista::btnPesquisaMotoristaClick()
{
    mdfe::btnPesquisa(mdfe::sql::pesquisaMotoristasAtivos(), dbeMotorista, true);
}

void TF_MDFeDetalheMotorista::dbeMotoristaExit()
{
    db::DataSet& linhaMotorista = motorista();
    const db::Field& codigo = linhaMotorista.fieldByName(QStringLiteral("CODIGO_FUNCIONARIO"));
    if (codigo.isNull() || !(codigo.asFloat() > 0))
        return;
    // The employee table itself: a driver who has left is still found.
    db::Query funcionario;
    funcionario.setSqlText(mdfe::sql::funcionarioMotorista());
    funcionario.paramByName(QStringLiteral("CODIGO")).setValue(codigo.value());
    funcionario.open();
    if (funcionario.isEmpty()) {
        ui::information(QStringLiteral("ATENÇÃO: Código do Motorista inválido!"));
        linhaMotorista.fieldByName(QStringLiteral("CPF")).setValue(QVariant());
        linhaMotorista.fieldByName(QStringLiteral("NOME")).setValue(QVariant());
        focaSePuder(dbeMotorista);
        throw platform::Abort();
    }
    linhaMotorista.fieldByName(QStringLiteral("CPF"))
        .setValue(funcionario.fieldByName(QStringLiteral("CPF_CNPJ")).value());
    linhaMotorista.fieldByName(QStringLiteral("NOME"))
        .setValue(funcionario.fieldByName(QStringLiteral("NOME")).value());
    if (VerificaEntidadeAtiva(funcionario.fieldByName(QStringLiteral("ID_ENTIDADE")).asFloat()) == 0)
        mdfe::recusaEntidadeInativa(mdfe::Entidade::Motorista);
}
