/*
 * Puts a window and buttons around billing::GeracaoBoleto, which does the slip work. The
 * constructor creates that object, sets up the tool buttons and hands the object two callbacks
 * through which it can show the message and the divergence report. After that, most methods pass
 * their arguments on unchanged and return its result; setConsultaDuplicata is the one that makes a
 * choice of its own. State such as the company lives in m_boletos and not in the form.
 */
#include "billing/U_EdocImpressaoBoleto.h"

#include "billing/U_MensagemNossoNumero.h"
#include "billing/U_Rel_DivergenciaHomologacao.h"
#include "billing/sql_impressao_boleto.h"
#include "platform/db/query.h"
#include "platform/ui/guarded.h"

#include <QToolButton>

// A QPointer becomes null by itself when the form is destroyed, so test it before use.
QPointer<TF_eDocImpressaoBoleto> F_eDocImpressaoBoleto;

TF_eDocImpressaoBoleto::TF_eDocImpressaoBoleto(QWidget* parent)
    : TFilter(parent), m_boletos(new billing::GeracaoBoleto(this))
{
    setObjectName(QStringLiteral("F_eDocImpressaoBoleto"));
    setWindowTitle(QStringLiteral("Detalhe Nota Faturada"));
    // Disabled as well as hidden, because click() still works on a hidden button but does nothing
    // on a disabled one.
    for (QToolButton* botao : {B_OK, B_Cancela}) {
        setToolButtonVisible(botao, false);
        botao->setEnabled(false);
    }
    B_ImpressaoLaser =
        addToolButton(QStringLiteral("B_ImpressaoLaser"), QStringLiteral("&Impressão"), QString());
    // Hidden from the start but connected all the same, so it responds as soon as something makes
    // it visible.
    setToolButtonVisible(B_ImpressaoLaser, false);
    ui::connectGuarded(B_ImpressaoLaser, &QToolButton::clicked, this,
                       &TF_eDocImpressaoBoleto::B_ImpressaoLaserClick);
    b_Sair =
        addToolButton(QStringLiteral("b_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"));
    ui::connectGuarded(b_Sair, &QToolButton::clicked, this, &TF_eDocImpressaoBoleto::b_SairClick);
    m_boletos->exibeMensagemNossoNumero = ExibeMensagemNossoNumero;
    // Captures this, so the callback must not run after the form is gone. The report form exists
    // only for the one call.
    m_boletos->exibeDivergenciasHomologacao = [this](const billing::ChaveDivergencia& chave) {
        TF_Rel_DivergenciaHomologacao relatorio(this);
        relatorio.Pr_ImprimeDivergenciaHomologacao(chave);
    };
}

TF_eDocImpressaoBoleto::~TF_eDocImpressaoBoleto() = default;

void TF_eDocImpressaoBoleto::b_SairClick()
{
    close();
}

void TF_eDocImpressaoBoleto::B_ImpressaoLaserClick()
{
    m_boletos->ImpressaoLaser();
}

void TF_eDocImpressaoBoleto::setEmpresa(double empresa)
{
    m_boletos->Empresa = empresa;
}

void TF_eDocImpressaoBoleto::SetEnviaBoletoApenasSeNaoExistir(int valor)
{
    m_boletos->SetEnviaBoletoApenasSeNaoExistir(valor);
}

bool TF_eDocImpressaoBoleto::GerenciarGeracaoBoleto(TOperacaoBoleto Operacao, bool Enviar,
                                                    bool SomenteLinhaDigitavel)
{
    return m_boletos->GerenciarGeracaoBoleto(Operacao, Enviar, SomenteLinhaDigitavel);
}

bool TF_eDocImpressaoBoleto::GerarBoleto(const QString& Origem, const QString& Operacao, int OpcaoValor,
                                         const QDate& DataBase, const QString& Justificativa, bool regerar,
                                         bool Enviar, bool SomenteLinhaDigitavel)
{
    return m_boletos->GerarBoleto(Origem, Operacao, OpcaoValor, DataBase, Justificativa, regerar, Enviar,
                                  SomenteLinhaDigitavel);
}

bool TF_eDocImpressaoBoleto::ImprimeBoletoGerado(double SequencialTitulo, bool Visualizar)
{
    return m_boletos->ImprimeBoletoGerado(SequencialTitulo, Visualizar);
}

bool TF_eDocImpressaoBoleto::abrirDuplicatas()
{
    return m_boletos->abrirDuplicatas();
}

void TF_eDocImpressaoBoleto::setConsultaDuplicata(ConsultaDuplicata consulta)
{
    namespace sql = billing::sql;
    QString texto;
    switch (consulta) {
    case ConsultaDuplicata::Padrao: texto = sql::duplicata(); break;
    case ConsultaDuplicata::MetodoC: texto = sql::duplicataMetodoC(); break;
    case ConsultaDuplicata::SemTitulo: texto = sql::duplicataSemTitulo(); break;
    case ConsultaDuplicata::Marchant: texto = sql::duplicataMarchant(); break;
    }
    // The query is closed before its text changes and is left closed, so it has to be opened again
    // before rows are read.
    m_boletos->Q_Duplicata->close();
    m_boletos->Q_Duplicata->setSqlText(texto);
}

// The reference is to the report held by m_boletos, so it must not be kept beyond that object's
// life.
report::Report& TF_eDocImpressaoBoleto::ppRpDuplicata()
{
    return *m_boletos->ppRpDuplicata;
}

void TF_eDocImpressaoBoleto::fecharConsultas()
{
    m_boletos->fecharConsultas();
}
