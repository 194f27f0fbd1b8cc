#include "billing/U_Rel_DivergenciaHomologacao.h"

#include "billing/U_ValidacaoHomologacaoBoleto.h"
#include "forms/U_Preview.h"
#include "frame/U_MERVA.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/report/report.h"

#include <QScopeGuard>
#include <QToolButton>
#include <memory>

namespace {

constexpr double kMargemCarta = 6.35;

const char* const kSqlDivergencias =
    "SELECT /*PRG# 9156*/ d.sequencial_conta_corrente,\n"
    "       e.id_especie_cobranca || ' - ' || e.descricao especie_cobranca_descricao,\n"
    "       d.sequencial_titulo_receber,\n"
    "       '(' || LPAD(TO_CHAR(c.codigo_empresa), 2, '0') || ')' || em.razao_social razao_social,\n"
    "       b.codigo_banco || ' - ' || b.nome banco_descricao,\n"
    "       a.codigo_agencia || ' - ' || a.nome agencia_descricao,\n"
    "       c.numero_conta || '-' || c.digito_conta || ' - ' || c.nome_conta conta_descricao,\n"
    "       d.campo_alterado, d.valor_antigo, d.valor_novo\n"
    "  FROM merva_fin.divergencia_homologacao_boleto d\n"
    "  LEFT JOIN merva_fin.conta_corrente c ON c.sequencial_conta_corrente = d.sequencial_conta_corrente\n"
    "  LEFT JOIN merva_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
    "  LEFT JOIN merva_fin.banco b ON b.codigo_banco = c.codigo_banco\n"
    "  LEFT JOIN merva_fis.empresa em ON em.codigo_empresa = c.codigo_empresa\n"
    "  LEFT JOIN merva_fin.especie_cobranca e ON e.id_especie_cobranca = d.id_especie_cobranca\n"
    " WHERE d.sequencial_conta_corrente = :CONTA AND d.id_especie_cobranca = :ESPECIE\n"
    "   AND d.sequencial_titulo_receber = :TITULO\n"
    " ORDER BY d.campo_alterado";

// Header captions and the columns of the first row they show.
const struct
{
    const char* nome;
    const char* rotulo;
    const char* coluna;
} kCabecalho[] = {
    {"ppLblEmpresa", "Empresa:", "RAZAO_SOCIAL"},
    {"ppLblBanco", "Banco:", "BANCO_DESCRICAO"},
    {"ppLblAgencia", "Agência:", "AGENCIA_DESCRICAO"},
    {"ppLblContaCorrente", "Conta Corrente:", "CONTA_DESCRICAO"},
    {"ppLblEspecieCobranca", "Espécie Cobrança:", "ESPECIE_COBRANCA_DESCRICAO"},
};

} // namespace

TF_Rel_DivergenciaHomologacao::TF_Rel_DivergenciaHomologacao(QWidget* parent)
    : TFilter(parent), Q_DivergenciaHomologacaoBoleto(new db::Query(this)),
      ppR_DivergenciaHomologacao(new report::Report(this))
{
    setObjectName(QStringLiteral("F_Rel_DivergenciaHomologacao"));
    Q_DivergenciaHomologacaoBoleto->setObjectName(QStringLiteral("Q_DivergenciaHomologacaoBoleto"));
    Q_DivergenciaHomologacaoBoleto->setSqlText(QString::fromUtf8(kSqlDivergencias));
    ppR_DivergenciaHomologacao->setObjectName(QStringLiteral("ppR_DivergenciaHomologacao"));
    ppR_DivergenciaHomologacao->setGenerator([this] { return gera(); });

    Relatorio.pageSize = QPageSize(QPageSize::Letter);
    Relatorio.margins = QMarginsF(kMargemCarta, kMargemCarta, kMargemCarta, kMargemCarta);
    for (const auto& c : kCabecalho)
        Relatorio.headerFields.append({QString::fromLatin1(c.nome), QString::fromUtf8(c.rotulo), QString()});
    const double largura = (Relatorio.contentWidth() - 60 - 2 * Relatorio.columnGap) / 2;
    Relatorio.columns = {{QStringLiteral("CAMPO_ALTERADO"), QStringLiteral("Campo Alterado"), 60},
                         {QStringLiteral("VALOR_ANTIGO"), QStringLiteral("Valor Antigo"), largura, Qt::AlignLeft, true},
                         {QStringLiteral("VALOR_NOVO"), QStringLiteral("Valor Novo"), largura, Qt::AlignLeft, true}};
    Relatorio.footerText = QStringLiteral("Corvanta Software");
    Relatorio.pageCountSeparator = QStringLiteral(" de ");
    for (QToolButton* botao : {B_OK, B_Cancela})
        setToolButtonVisible(botao, false);
}

void TF_Rel_DivergenciaHomologacao::ppR_DivergenciaHomologacaoBeforePrint()
{
    if (m_logoCarregado || !logoVisivel)
        return;
    m_logoCarregado = true;
    Relatorio.logo = BuscaLogotipoEmpresa();
}

report::Document TF_Rel_DivergenciaHomologacao::gera()
{
    ppR_DivergenciaHomologacaoBeforePrint();
    db::Query& q = *Q_DivergenciaHomologacaoBoleto;
    if (!q.active())
        q.open();
    q.first();
    for (const auto& c : kCabecalho)
        Relatorio.headerField(QString::fromLatin1(c.nome)).text =
            q.isEmpty() ? QString() : q.fieldByName(QLatin1String(c.coluna)).asString();
    return Relatorio.build(q);
}

void TF_Rel_DivergenciaHomologacao::Pr_ImprimeDivergenciaHomologacao(const billing::ChaveDivergencia& chave)
{
    db::Query& q = *Q_DivergenciaHomologacaoBoleto;
    const auto fecha = qScopeGuard([&q] { q.close(); });
    q.close();
    q.paramByName(QStringLiteral("CONTA")).setAsFloat(chave.conta);
    q.paramByName(QStringLiteral("ESPECIE")).setAsFloat(chave.especie);
    q.paramByName(QStringLiteral("TITULO")).setAsFloat(chave.titulo);
    q.open();
    Relatorio.userName = BuscaUsuarioBanco();
    Relatorio.title = QStringLiteral("Divergências Homologação Boleto");
    auto F_Preview = std::make_unique<TF_Preview>(this);
    F_Preview->Execute(*ppR_DivergenciaHomologacao);
}
