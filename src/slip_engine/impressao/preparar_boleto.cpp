// The four fills of the slip layouts: one family with the same working texts, instruction lines
// and fields, and the variations of the layouts of banks 104, 021 and 399 without registration.

#include "BolCobranca.h"
#include "bol_registro_bancos.h"
#include "bol_rotinas.h"
#include "impressao/BolBoleto021.h"
#include "impressao/BolBoleto104.h"
#include "impressao/BolBoleto5.h"
#include "impressao/BolBoleto5SemRegistro.h"
#include "impressao/desenho_boleto.h"
#include "impressao/logos_bancos.h"
#include "slip_clock.h"
#include "slip_error.h"

#include "platform/core/format_settings.h"

#include <algorithm>

namespace slip {

namespace {

using desenho::Modelo;
using desenho::Parte;
using desenho::sufixo;

QString textoData(const QDateTime& data)
{
    return data.isNull() ? QString() : data.date().toString(QStringLiteral("dd/MM/yyyy"));
}

QString textoData(const QDate& data)
{
    return data.toString(QStringLiteral("dd/MM/yyyy"));
}

QString textoValor(const Currency& valor)
{
    return platform::FormatSettings::instance().formatFloat(QStringLiteral("#,##0.00"),
                                                            double(valor.units()) / Currency::UnitsPerWhole);
}

QString textoReais(const Currency& valor)
{
    return QStringLiteral("R$ ") + textoValor(valor);
}

const QString LegendaDaycoval = QStringLiteral(" / BANCO DAYCOVAL S.A");
const QString SeparadorCnpj = QStringLiteral("      CNPJ: ");

// Where the fill puts the beneficiary's name, its caption and the one-line address, in the layout's
// units, by part and by whether there is an address.
struct PosicaoCedente
{
    int topoNome, esquerdaNome, topoEndereco, topoLegenda;
};

PosicaoCedente posicaoCedente(Parte parte, bool comEndereco)
{
    switch (parte) {
    case Parte::Recibo:
        return comEndereco ? PosicaoCedente{61, 48, 74, 63} : PosicaoCedente{71, 8, 74, 61};
    case Parte::Registro:
        return comEndereco ? PosicaoCedente{59, 48, 72, 61} : PosicaoCedente{68, 8, 72, 59};
    default:
        break;
    }
    return comEndereco ? PosicaoCedente{63, 48, 76, 65} : PosicaoCedente{72, 8, 76, 61};
}

// One fill of a layout from a slip.
class Preenchimento
{
public:
    Preenchimento(TBolTitulo& titulo, SlipLayout& layout, Modelo modelo)
        : t(titulo), l(layout), m_modelo(modelo),
          m_banco(PreencherCampo(titulo.Cedente.ContaBancaria.Banco.Codigo(), 3, false, u'0')),
          m_correspondente(Aparar(titulo.Cedente.ContaBancaria.BancoCorrespondente))
    {
    }

    void executar();

private:
    bool geral() const { return m_modelo == Modelo::Geral; }
    bool semRegistro() const { return m_modelo == Modelo::SemRegistro; }

    void definir(const QString& nome, const QString& texto) { l.item(nome).text = texto; }
    void esvaziar(const QString& nome) { l.item(nome).text.clear(); }

    void textosDeTrabalho();
    QStringList linhasPadrao() const;
    QStringList linhasCorrespondente320(bool comAviso) const;
    void montarInstrucoes();
    void titulo();

    SlipBand& bandaDa(Parte parte)
    {
        switch (parte) {
        case Parte::Entrega:
            return l.QRBandComprovanteEntrega;
        case Parte::Recibo:
            return l.QRSubDetail1;
        case Parte::Registro:
            return l.QRFichaRegistro;
        case Parte::Compensacao:
            break;
        }
        return l.bandDetalhe;
    }

    void identidade(Parte parte);
    void identidadeGeral(Parte parte, SlipLayoutItem& nome);
    bool mostrarLogo(Parte parte, const QString& banco, bool frente);
    QString codigoBanco(Parte parte) const;
    void legendaLocal(Parte parte);
    QString nomeCedente(Parte parte) const;
    void cedente(Parte parte);

    void entrega();
    void ficha(Parte parte);
    void valores(Parte parte);
    void linhaDigitavelDoRecibo();

    TBolTitulo& t;
    SlipLayout& l;
    Modelo m_modelo;
    QString m_banco;
    QString m_correspondente;
    QString m_nomeBanco;

    // The working texts.
    QString m_agenciaCodigoCedente;
    QString m_usoBanco;
    QString m_especieDocumento;
    QString m_carteira;
    QString m_nossoNumero;
    QString m_cip;
    QStringList m_instrucoes;
};

void Preenchimento::textosDeTrabalho()
{
    const TBolCedente& c = t.Cedente;
    const TBolContaBancaria& conta = c.ContaBancaria;
    if (semRegistro() || (geral() && m_banco == u"399"))
        m_agenciaCodigoCedente = c.CodigoCedente;
    else
        m_agenciaCodigoCedente = conta.CodigoAgencia + u'/' + c.CodigoCedente;
    m_carteira = t.Carteira;
    m_nossoNumero = t.NossoNumero;
    if (!semRegistro() && conta.ImprimirDigitoBoleto == 1)
        m_nossoNumero += u'-' + t.DigitoNossoNumero();
    m_cip = conta.CIP;

    const BankClass* classe = BankRegistry::findByCode(m_banco);
    if (classe != nullptr && classe->FormatarBoleto != nullptr)
        classe->FormatarBoleto(t, m_agenciaCodigoCedente, m_nossoNumero, m_carteira, m_especieDocumento, m_usoBanco);
}

QStringList Preenchimento::linhasPadrao() const
{
    QStringList linhas;
    if (t.GeraObsevacaoPadraoVariaveis != 1)
        return linhas;
    if (!t.DataProtesto.isNull())
        linhas << QStringLiteral("Protestar em ") + textoData(t.DataProtesto);
    if (t.ValorAbatimento != Currency())
        linhas << QStringLiteral("Conceder abatimento de ") + textoReais(t.ValorAbatimento) +
                      QStringLiteral(" para pagamento até ") +
                      textoData(t.DataAbatimento.isNull() ? t.DataVencimento : t.DataAbatimento);
    if (t.ValorDesconto != Currency()) {
        QString linha = QStringLiteral("Conceder desconto de ") + textoReais(t.ValorDesconto);
        if (!t.DataDesconto.isNull())
            linha += QStringLiteral(" para pagamento até ") + textoData(t.DataDesconto);
        linhas << linha;
    }
    if (t.ValorMoraJuros != Currency()) {
        QString linha = QStringLiteral("Cobrar juros de ") + textoReais(t.ValorMoraJuros) +
                        QStringLiteral(" por dia de atraso");
        if (!t.DataMoraJuros.isNull())
            linha += QStringLiteral(" para pagamento a partir de ") + textoData(t.DataMoraJuros);
        linhas << linha;
    }
    return linhas;
}

QStringList Preenchimento::linhasCorrespondente320(bool comAviso) const
{
    if (m_correspondente != u"320")
        return {};
    const TBolCedente& c = t.Cedente;
    const TBolEndereco& e = c.Endereco;
    QStringList linhas;
    if (comAviso)
        linhas << QStringLiteral("Titulo cedido fiduciariamente, não pagar diretamente a ") + c.RazaoSocial;
    linhas << c.RazaoSocial + QStringLiteral(" CNPJ: ") + c.NumeroCPFCGC;
    linhas << e.Rua + QStringLiteral(", ") + e.Numero + QStringLiteral(" - ") + e.CEP() + u' ' + e.Bairro + u' ' +
                  e.Cidade + u' ' + e.Estado();
    return linhas;
}

void Preenchimento::montarInstrucoes()
{
    m_instrucoes.clear();
    if (geral() && m_banco == u"329")
        m_instrucoes << t.Instrucoes;
    m_instrucoes << linhasPadrao();
    if (!(geral() && m_banco == u"329"))
        m_instrucoes << t.Instrucoes;
    if (m_modelo != Modelo::Banestes)
        m_instrucoes << linhasCorrespondente320(!semRegistro());
}

void Preenchimento::titulo()
{
    if (semRegistro())
        l.ReportTitle = QStringLiteral("Cobrança - ") + t.NumeroDocumento + QStringLiteral(" - ") + m_nomeBanco +
                        QStringLiteral(" - Sacado: ") + t.Sacado.Nome;
    else
        l.ReportTitle = QStringLiteral(" Cobrança - ") + t.NumeroDocumento + QStringLiteral("  ") + m_nomeBanco +
                        QStringLiteral(" - Sacado: ") + t.Sacado.Nome;
}

bool Preenchimento::mostrarLogo(Parte parte, const QString& banco, bool frente)
{
    SlipBand& banda = bandaDa(parte);
    for (SlipLayoutItem* logo : l.logos(banda)) {
        if (logo->logo != banco)
            continue;
        logo->picture = LogoBanco(banco);
        if (frente)
            l.bringToFront(logo->name);
        return true;
    }
    return false;
}

void Preenchimento::identidade(Parte parte)
{
    SlipBand& banda = bandaDa(parte);
    for (SlipLayoutItem* logo : l.logos(banda))
        logo->picture = QImage();
    const QString nomeCampo = QStringLiteral("txtNomeBanco") + sufixo(parte);
    switch (m_modelo) {
    case Modelo::Geral: {
        SlipLayoutItem& nome = l.item(nomeCampo);
        nome.text = m_nomeBanco;
        identidadeGeral(parte, nome);
        break;
    }
    case Modelo::Caixa: {
        mostrarLogo(parte, QStringLiteral("104"), false);
        SlipLayoutItem& nome = l.item(nomeCampo);
        nome.text.clear();
        nome.style.pointSize = 15;
        break;
    }
    case Modelo::Banestes:
        mostrarLogo(parte, QStringLiteral("021"), false);
        break;
    case Modelo::SemRegistro:
        mostrarLogo(parte, QStringLiteral("399"), false);
        definir(nomeCampo, m_nomeBanco);
        break;
    }
}

// The bank's logo and name in one part of the general layout.
void Preenchimento::identidadeGeral(Parte parte, SlipLayoutItem& nome)
{
    const bool entrega = parte == Parte::Entrega;
    const QString& b = m_banco;
    if (b == u"033") {
        if (!entrega) {
            mostrarLogo(parte, b, false);
            nome.text.clear();
        }
        nome.style.pointSize = 15;
    } else if (b == u"246" || b == u"212") {
        mostrarLogo(parte, b, entrega && b == u"212");
        nome.text.clear();
        if (!entrega)
            nome.style.pointSize = 15;
    } else if (b == u"399" || b == u"356") {
        mostrarLogo(parte, b, false);
    } else if (b == u"748" || b == u"756") {
        mostrarLogo(parte, b, true);
        nome.text.clear();
    } else if (b == u"341" || b == u"653") {
        mostrarLogo(parte, b, false);
        nome.text.clear();
    } else if (b == u"707" || b == u"224" || b == u"643" || b == u"329" || b == u"604" || b == u"457" ||
               b == u"094") {
        // The name stays under the logo in the registration copy and the compensation slip, where
        // the payment place names the bank.
        mostrarLogo(parte, b, true);
        if (parte == Parte::Recibo || entrega)
            nome.text.clear();
    } else if (b == u"004") {
        nome.style.pointSize = 8;
    } else {
        nome.style.pointSize = 10;
    }
}

QString Preenchimento::codigoBanco(Parte parte) const
{
    const QString comDigito = m_banco + u'-' + t.Cedente.ContaBancaria.Banco.Digito();
    if (!geral())
        return comDigito;
    if (m_banco == u"237" && m_correspondente == u"229")
        return QStringLiteral("237-2");
    if (m_banco == u"094")
        return parte == Parte::Entrega ? QStringLiteral("094-9") : QStringLiteral("094-1");
    if (m_banco == u"748")
        return QStringLiteral("748-X");
    if (m_banco == u"237" && m_correspondente == u"707")
        return QStringLiteral("237-4");
    if (m_banco == u"329")
        return QStringLiteral("329-8");
    return comDigito;
}

void Preenchimento::legendaLocal(Parte parte)
{
    const QString s = sufixo(parte);
    const QString nome = QStringLiteral("lblLocalPagamento") + s;
    switch (m_modelo) {
    case Modelo::Banestes:
        return;
    case Modelo::Caixa:
        definir(nome, QStringLiteral("Local de Pagamento"));
        return;
    case Modelo::SemRegistro:
        definir(nome, QStringLiteral("Local de Pagamento (Pagar preferencialmente em agência do HSBC)"));
        return;
    case Modelo::Geral:
        break;
    }
    QString legenda;
    if (m_banco == u"341")
        legenda = QStringLiteral("Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)");
    else if (m_banco == u"399")
        legenda = QStringLiteral("Local de Pagamento (Pagar preferencialmente em agência do HSBC)");
    else if (m_banco == u"409")
        legenda = QStringLiteral("Local de Pagamento:   Até o vencimento pagável em qualquer Banco.");
    else if (m_banco == u"001" || m_banco == u"329" ||
             (m_banco == u"237" && (m_correspondente == u"229" || m_correspondente == u"707")))
        legenda = QStringLiteral("Local de Pagamento");
    else
        legenda = QStringLiteral("Local de Pagamento (Pagável preferencialmente em qualquer Agência ") +
                  l.item(QStringLiteral("txtNomeBanco") + s).text + u')';
    definir(nome, legenda);
}

QString Preenchimento::nomeCedente(Parte parte) const
{
    const TBolCedente& c = t.Cedente;
    const QString nome = c.Nome.toUpper();
    const bool daycoval = m_correspondente == u"707";
    const bool variantes = parte != Parte::Entrega && (m_modelo != Modelo::Banestes || parte == Parte::Registro);
    if (daycoval && (variantes || m_modelo != Modelo::Banestes))
        return nome + LegendaDaycoval;
    if (!variantes)
        return nome;
    if (semRegistro())
        return c.NumeroCPFCGC.isEmpty() ? nome : nome + SeparadorCnpj + c.NumeroCPFCGC;
    if (m_correspondente == u"637" && !c.NumeroCPFCGC.isEmpty())
        return nome + SeparadorCnpj + c.NumeroCPFCGC;
    return nome;
}

// The beneficiary's name and its one-line address in a part with the grid.
void Preenchimento::cedente(Parte parte)
{
    const QString s = sufixo(parte);
    definir(QStringLiteral("txtNomeCedente") + s, nomeCedente(parte));
    if (semRegistro()) {
        if (parte == Parte::Recibo) {
            definir(QStringLiteral("txtCedenteRuaNumeroComplementoBairro"), t.Cedente.Endereco.Rua);
            definir(QStringLiteral("txtCedenteCEPEstado"), t.Cedente.Endereco.Complemento);
        }
        return;
    }
    const bool semEnderecoNoLayout = m_modelo == Modelo::Banestes && parte == Parte::Compensacao;
    const bool comEndereco = !semEnderecoNoLayout && !t.Cedente.EnderecoCedente.isEmpty();
    const PosicaoCedente p = posicaoCedente(parte, comEndereco);
    SlipLayoutItem& nome = l.item(QStringLiteral("txtNomeCedente") + s);
    SlipLayoutItem& endereco = l.item(QStringLiteral("txtEnderecoCedente") + s);
    nome.setTop(p.topoNome);
    nome.setLeft(p.esquerdaNome);
    endereco.setTop(p.topoEndereco);
    l.item(QStringLiteral("lblNomeCedente") + s).setTop(p.topoLegenda);
    if (comEndereco) {
        endereco.text = t.Cedente.EnderecoCedente;
        endereco.visible = true;
    } else {
        endereco.text.clear();
        endereco.visible = false;
        l.sendToBack(endereco.name);
    }
}

void Preenchimento::entrega()
{
    SlipBand& banda = l.QRBandComprovanteEntrega;
    banda.enabled = t.ImprimeComprovanteEntrega == TImprimeComprovanteEntrega::aSim;
    if (!banda.enabled)
        return;
    identidade(Parte::Entrega);
    definir(QStringLiteral("txtCodigoBancoEntrega"), codigoBanco(Parte::Entrega));
    legendaLocal(Parte::Entrega);
    definir(QStringLiteral("txtLocalPagamentoEntrega"),
            geral() && m_banco == u"409" ? t.LocalPagamento : t.LocalPagamento.toUpper());
    definir(QStringLiteral("txtDataVencimentoEntrega"), textoData(t.DataVencimento));
    definir(QStringLiteral("txtNomeCedenteEntrega"), nomeCedente(Parte::Entrega));
    definir(QStringLiteral("txtAgenciaCodigoCedenteEntrega"), m_agenciaCodigoCedente);
    definir(QStringLiteral("txtNumeroDocumentoEntrega"), t.NumeroDocumento);
    definir(QStringLiteral("txtDataProcessamentoEntrega"), semRegistro() ? QString() : textoData(dataAtual()));
    definir(QStringLiteral("txtNossoNumeroEntrega"), m_nossoNumero);
    definir(QStringLiteral("txtEspecieMoedaEntrega"),
            semRegistro() || (geral() && m_banco == u"399") ? QStringLiteral("REAL") : QStringLiteral("R$"));
    definir(QStringLiteral("txtValorDocumentoEntrega"), textoValor(t.ValorDocumento));
    definir(QStringLiteral("txtSacadoNomeEntrega"), t.Sacado.Nome.toUpper());
}

// Invoiced titles hand a legal person's number padded with zeros to 15 digits (the width of the
// remittance files): the mask takes the number's own last digits, so a padding zero never shifts it.
QString inscricaoMascarada(QStringView mascara, const QString& numero)
{
    const auto digitos = std::count(mascara.begin(), mascara.end(), u'0');
    qsizetype inicio = 0;
    while (numero.size() - inicio > digitos && numero.at(inicio) == u'0')
        ++inicio;
    return AplicarMascara(mascara, QStringView(numero).mid(inicio));
}

QString documentoPessoa(const TBolPessoa& p)
{
    switch (p.TipoInscricao) {
    case TTipoInscricao::tiPessoaFisica:
        return QStringLiteral("CPF: ") + inscricaoMascarada(u"000.000.000-00", p.NumeroCPFCGC);
    case TTipoInscricao::tiPessoaJuridica:
        return QStringLiteral("CNPJ: ") + inscricaoMascarada(u"00.000.000/0000-00", p.NumeroCPFCGC);
    case TTipoInscricao::tiOutro:
        break;
    }
    return p.NumeroCPFCGC;
}

void Preenchimento::valores(Parte parte)
{
    const QString s = sufixo(parte);
    const auto positivo = [](const Currency& v) { return v > Currency() ? textoValor(v) : QString(); };
    definir(QStringLiteral("txtValorDocumento") + s, textoValor(t.ValorDocumento));
    esvaziar(QStringLiteral("txtValorDescontoAbatimentoB") + s);
    esvaziar(QStringLiteral("txtValorMoraMulta") + s);
    if (geral() && m_banco == u"341" && t.CobrancaRegistrada == 0) {
        for (const char* nome : {"txtCarteira", "txtValorDescontoAbatimento", "txtValorCobrado", "txtValorMoraMultaB",
                                 "lblOutrasDeducoes", "lblOutrosAcrescimos"})
            esvaziar(QString::fromLatin1(nome) + s);
        return;
    }
    definir(QStringLiteral("txtValorDescontoAbatimento") + s, positivo(t.DescontoAbatimento));
    definir(QStringLiteral("txtValorCobrado") + s, positivo(t.ValorCobrado));
    definir(QStringLiteral("txtValorMoraMultaB") + s, positivo(t.ValorOutrosCreditos));
}

// The payer's receipt, the registration copy and the compensation slip.
void Preenchimento::ficha(Parte parte)
{
    const QString s = sufixo(parte);
    const TBolContaBancaria& conta = t.Cedente.ContaBancaria;
    identidade(parte);
    definir(QStringLiteral("txtCodigoBanco") + s, codigoBanco(parte));
    legendaLocal(parte);

    SlipLayoutItem& local = l.item(QStringLiteral("txtLocalPagamento") + s);
    local.text = geral() && m_banco == u"409" ? t.LocalPagamento : t.LocalPagamento.toUpper();
    if (geral())
        local.style.pointSize = m_banco == u"001" ? 7 : 8;
    else if (m_modelo == Modelo::Banestes)
        local.style.pointSize = 8;

    definir(QStringLiteral("txtDataVencimento") + s, textoData(t.DataVencimento));
    cedente(parte);
    definir(QStringLiteral("txtAgenciaCodigoCedente") + s, m_agenciaCodigoCedente);

    const bool avalista = conta.BoletoResponsabilidade == u"S";
    if (m_modelo == Modelo::Caixa)
        definir(QStringLiteral("lblInstrucoes") + s,
                !avalista ? QStringLiteral("Instruções (Texto de Responsabilidade do Beneficiário)")
                : parte == Parte::Registro
                    ? QStringLiteral("Instruções (Texto de Responsabilidade do Sacador/Avalista.)")
                    : QStringLiteral("Instruções (Texto de Responsabilidade do Sacador/Avalista)"));
    else
        definir(QStringLiteral("lblInstrucoes") + s,
                avalista ? QStringLiteral("Instruções (Todas as informações deste bloqueto são de exclusiva "
                                          "responsabilidade do Sacador/Avalista.)")
                         : QStringLiteral("Instruções (Todas as informações deste bloqueto são de exclusiva "
                                          "responsabilidade do beneficiário.)"));

    definir(QStringLiteral("txtDataDocumento") + s, textoData(t.DataDocumento));
    definir(QStringLiteral("txtNumeroDocumento") + s, t.NumeroDocumento);
    if (geral() || m_modelo == Modelo::Banestes) {
        const QString cip = parte == Parte::Recibo     ? QStringLiteral("txtCIP")
                            : parte == Parte::Registro ? QStringLiteral("txtCip2")
                                                       : QStringLiteral("txtCIP3");
        definir(cip, m_cip);
    }
    if (semRegistro()) {
        esvaziar(QStringLiteral("txtEspecieDocumento") + s);
        esvaziar(QStringLiteral("txtAceite") + s);
        esvaziar(QStringLiteral("txtDataProcessamento") + s);
        definir(QStringLiteral("txtParcela") + s, t.Parcela);
    } else {
        definir(QStringLiteral("txtEspecieDocumento") + s,
                geral() && m_banco == u"399" ? QStringLiteral("PD") : m_especieDocumento);
        definir(QStringLiteral("txtAceite") + s,
                t.AceiteDocumento == TAceiteDocumento::adSim ? QStringLiteral("S") : QStringLiteral("N"));
        definir(QStringLiteral("txtDataProcessamento") + s, textoData(dataAtual()));
    }
    definir(QStringLiteral("txtNossoNumero") + s, m_nossoNumero);
    definir(QStringLiteral("txtUsoBanco") + s, m_usoBanco);
    definir(QStringLiteral("txtCarteira") + s,
            geral() && m_banco == u"033" && Aparar(t.Carteira) == u"101" ? QStringLiteral("RCR") : m_carteira);
    definir(QStringLiteral("txtEspecieMoeda") + s,
            semRegistro() || (geral() && m_banco == u"399") ? QStringLiteral("REAL") : QStringLiteral("R$"));
    esvaziar(QStringLiteral("txtQuantidadeMoeda") + s);
    esvaziar(QStringLiteral("txtValorMoeda") + s);
    l.item(QStringLiteral("txtInstrucoes") + s).setLines(m_instrucoes);
    valores(parte);

    const TBolPessoa& sacado = t.Sacado;
    const TBolEndereco& e = sacado.Endereco;
    definir(QStringLiteral("txtSacadoNome") + s, sacado.Nome.toUpper());
    definir(QStringLiteral("txtSacadoCPFCGC") + s, documentoPessoa(sacado));
    definir(QStringLiteral("txtSacadoRuaNumeroComplemento") + s,
            (e.Rua + QStringLiteral(", ") + e.Numero + QStringLiteral("   ") + e.Complemento).toUpper());
    definir(QStringLiteral("txtSacadoCEPBairroCidadeEstado") + s,
            (AplicarMascara(u"00000-000", e.CEP()) + QStringLiteral("    ") + e.Bairro + QStringLiteral("    ") +
             e.Cidade + QStringLiteral("    ") + e.Estado())
                .toUpper());
    const bool semBaixa = semRegistro() || (geral() && m_banco == u"399" && t.CobrancaRegistrada == 0);
    definir(QStringLiteral("txtCodigoBaixa") + s, semBaixa ? QString() : m_nossoNumero);

    if (parte == Parte::Registro)
        return;
    const TBolPessoa& avalistaPessoa = t.SacadoAvalista;
    if (!avalistaPessoa.Nome.isEmpty()) {
        definir(QStringLiteral("txtSacadoAvalistaNome") + s, avalistaPessoa.Nome.toUpper());
        definir(QStringLiteral("txtSacadoAvalistaCPFCGC") + s,
                QStringLiteral("CNPJ: ") + inscricaoMascarada(u"00.000.000/0000-00", avalistaPessoa.NumeroCPFCGC));
    } else {
        esvaziar(QStringLiteral("txtSacadoAvalistaNome") + s);
        esvaziar(QStringLiteral("txtSacadoAvalistaCPFCGC") + s);
        esvaziar(QStringLiteral("lblSacadoAvalista") + s);
    }
}

void Preenchimento::linhaDigitavelDoRecibo()
{
    if (semRegistro())
        return;
    if (m_modelo == Modelo::Caixa) {
        definir(QStringLiteral("txtLinhaDigitavel4"), t.CodigoBarra().LinhaDigitavel());
        return;
    }
    SlipLayoutItem& linha = l.item(QStringLiteral("txtLinhaDigitavel"));
    SlipLayoutItem& reciboSacado = l.item(QStringLiteral("lblReciboSacado"));
    SlipLayoutItem& reciboPagador = l.item(QStringLiteral("lblReciboPagador"));
    if (t.Cedente.LinhaDigitavelRecibPagador == u"1") {
        linha.text = t.CodigoBarra().LinhaDigitavel();
        linha.visible = true;
        l.bringToFront(linha.name);
        reciboSacado.visible = false;
        l.sendToBack(reciboSacado.name);
        reciboPagador.visible = true;
        reciboPagador.text = QStringLiteral("Recibo Pagador");
    } else {
        linha.text.clear();
        linha.visible = false;
        l.sendToBack(linha.name);
        reciboSacado.visible = true;
        l.bringToFront(reciboSacado.name);
        reciboPagador.visible = false;
        reciboPagador.text.clear();
    }
}

void Preenchimento::executar()
{
    textosDeTrabalho();
    montarInstrucoes();
    m_nomeBanco = t.Cedente.ContaBancaria.Banco.Nome();
    titulo();
    entrega();
    ficha(Parte::Recibo);
    linhaDigitavelDoRecibo();
    l.QRFichaRegistro.enabled = t.ImprimeFichaRegistro == TImprimeFichaRegistro::tSim;
    if (l.QRFichaRegistro.enabled)
        ficha(Parte::Registro);
    ficha(Parte::Compensacao);

    const TBolCobCodBar codigo = t.CodigoBarra();
    definir(QStringLiteral("txtLinhaDigitavel3"), codigo.LinhaDigitavel());
    l.item(QStringLiteral("imgCodigoBarras3")).picture = codigo.Imagem();
    l.CodigoBarras = codigo.Codigo;
    // The key is the one of this slip's own bar code, read just above.
    if (m_modelo == Modelo::Banestes) {
        const QString chave = QStringLiteral("CHAVE ASBACE: ") + t.ChaveASBACE;
        for (const char* nome : {"txtChaveASBACE1", "txtChaveASBACE2", "txtChaveASBACE3"})
            definir(QString::fromLatin1(nome), chave);
    }
}

} // namespace

void TBolTitulo::PrepararBoleto(TBoleto& ABoleto)
{
    validarBoleto();
    Preenchimento(*this, ABoleto, Modelo::Geral).executar();
}

void TBolTitulo::PrepararBoleto104(TBoleto104& ABoleto)
{
    validarBoleto();
    Preenchimento(*this, ABoleto, Modelo::Caixa).executar();
}

void TBolTitulo::PrepararBoleto021(TBoleto021& ABoleto)
{
    validarBoleto();
    Preenchimento(*this, ABoleto, Modelo::Banestes).executar();
}

void TBolTitulo::PrepararBoletoSemRegistro(TBoletoSemRegistro& ABoleto)
{
    validarBoleto();
    Preenchimento(*this, ABoleto, Modelo::SemRegistro).executar();
}

} // namespace slip
