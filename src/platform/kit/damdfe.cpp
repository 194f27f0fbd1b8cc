#include "platform/kit/damdfe.h"

#include <QPainter>
#include <qrencode.h>
#include <memory>

namespace kit::auxiliar {

namespace {

QString juntar(const QStringList& partes, const QString& separador)
{
    QStringList preenchidas;
    for (const QString& parte : partes)
        if (!parte.trimmed().isEmpty())
            preenchidas.append(parte.trimmed());
    return preenchidas.join(separador);
}

template <typename Visitar>
void cada(const QDomElement& pai, const QString& nome, Visitar visitar)
{
    for (QDomElement e = pai.firstChildElement(nome); !e.isNull(); e = e.nextSiblingElement(nome))
        visitar(e);
}

QString tipoValePedagio(const QString& codigo)
{
    if (codigo == QLatin1String("01"))
        return QStringLiteral("01 - TAG");
    if (codigo == QLatin1String("04"))
        return QStringLiteral("04 - Leitura de placa");
    return codigo;
}

QString responsavelSeguro(const QString& codigo)
{
    if (codigo == QLatin1String("1"))
        return QStringLiteral("Emitente do MDF-e");
    if (codigo == QLatin1String("2"))
        return QStringLiteral("Contratante do serviço de transporte");
    return codigo;
}

// The owner of a vehicle as the table shows it: name, CPF or CNPJ and RNTRC.
QString proprietario(const QDomElement& veiculo)
{
    const QDomElement prop = veiculo.firstChildElement(QStringLiteral("prop"));
    if (prop.isNull())
        return QStringLiteral("Próprio");
    return juntar({filho(prop, QStringLiteral("xNome")), documentoDe(prop),
                   filho(prop, QStringLiteral("RNTRC")).isEmpty()
                       ? QString()
                       : QStringLiteral("RNTRC ") + filho(prop, QStringLiteral("RNTRC"))},
                  QStringLiteral(" - "));
}

QStringList linhaVeiculo(const QString& tipo, const QDomElement& veiculo)
{
    return {tipo, filho(veiculo, QStringLiteral("placa")), filho(veiculo, QStringLiteral("RENAVAM")),
            valor(filho(veiculo, QStringLiteral("tara")), 0), valor(filho(veiculo, QStringLiteral("capKG")), 0),
            filho(veiculo, QStringLiteral("UF")), proprietario(veiculo)};
}

} // namespace

QImage codigoQr(const QString& texto)
{
    if (texto.isEmpty())
        return {};
    const QByteArray dados = texto.toUtf8();
    std::unique_ptr<QRcode, void (*)(QRcode*)> codigo(
        QRcode_encodeString8bit(dados.constData(), 0, QR_ECLEVEL_M), QRcode_free);
    if (!codigo)
        return {};
    constexpr int kQuieto = 4;
    constexpr int kPixels = 8;
    const int lado = (codigo->width + 2 * kQuieto) * kPixels;
    QImage imagem(lado, lado, QImage::Format_RGB32);
    imagem.fill(Qt::white);
    QPainter pintor(&imagem);
    for (int linha = 0; linha < codigo->width; ++linha)
        for (int coluna = 0; coluna < codigo->width; ++coluna)
            if (codigo->data[linha * codigo->width + coluna] & 1)
                pintor.fillRect((coluna + kQuieto) * kPixels, (linha + kQuieto) * kPixels, kPixels, kPixels, Qt::black);
    return imagem;
}

void desenharDamdfe(Folha& folha, const QDomElement& info, const QDomDocument& documento,
                    const EstadoLocal& estado)
{
    const QString chave = info.attribute(QStringLiteral("Id")).mid(4);
    folha.aoNovaPagina = [chave](Folha& f) {
        report::TextStyle estilo;
        estilo.pointSize = 7;
        estilo.bold = true;
        f.pagina().addText(QRectF(Folha::kEsquerda, f.y, Folha::kLargura, 5),
                           QStringLiteral("DAMDFE (continuação) - Chave de acesso ") + chaveEmGrupos(chave), estilo);
        f.y += 6;
    };

    const QDomElement ide = info.firstChildElement(QStringLiteral("ide"));
    const QList<QRectF> identificacao =
        folha.linha({{QStringLiteral("MODELO"), filho(ide, QStringLiteral("mod")), 0.7},
                     {QStringLiteral("SÉRIE"), filho(ide, QStringLiteral("serie")), 0.7},
                     {QStringLiteral("NÚMERO"), filho(ide, QStringLiteral("nMDF")), 1},
                     {QStringLiteral("FL"), QStringLiteral("1/1"), 0.6},
                     {QStringLiteral("DATA E HORA DE EMISSÃO"), dataHora(filho(ide, QStringLiteral("dhEmi"))), 2},
                     {QStringLiteral("UF CARREG."), filho(ide, QStringLiteral("UFIni")), 0.9},
                     {QStringLiteral("UF DESCARREG."), filho(ide, QStringLiteral("UFFim")), 1.1}});
    folha.linha({{QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"), protocoloAutorizacao(documento, estado), 3},
                 {QStringLiteral("FORMA DE EMISSÃO"),
                  filho(ide, QStringLiteral("tpEmis")) == QLatin1String("2") ? QStringLiteral("Contingência")
                                                                             : QStringLiteral("Normal"),
                  1}});

    const QDomElement tot = info.firstChildElement(QStringLiteral("tot"));
    const QDomElement rodo = info.firstChildElement(QStringLiteral("infModal")).firstChildElement(QStringLiteral("rodo"));
    const QDomElement antt = rodo.firstChildElement(QStringLiteral("infANTT"));
    const QString unidade = filho(tot, QStringLiteral("cUnid")) == QLatin1String("02") ? QStringLiteral(" t")
                                                                                       : QStringLiteral(" kg");
    folha.secao(QStringLiteral("MODAL RODOVIÁRIO DE CARGA"));
    folha.linha({{QStringLiteral("RNTRC"), filho(antt, QStringLiteral("RNTRC")), 1},
                 {QStringLiteral("QTD. CT-e"), filho(tot, QStringLiteral("qCTe")), 0.8},
                 {QStringLiteral("QTD. NF-e"), filho(tot, QStringLiteral("qNFe")), 0.8},
                 {QStringLiteral("PESO TOTAL"), valor(filho(tot, QStringLiteral("qCarga")), 4) + unidade, 1.6},
                 {QStringLiteral("VALOR TOTAL DA CARGA"), QStringLiteral("R$ ") + valor(filho(tot, QStringLiteral("vCarga"))),
                  1.6}});
    QList<QStringList> ciots;
    cada(antt, QStringLiteral("infCIOT"), [&](const QDomElement& ciot) {
        ciots.append({filho(ciot, QStringLiteral("CIOT")), documentoDe(ciot)});
    });
    if (!ciots.isEmpty())
        folha.tabela({QStringLiteral("CIOT"), QStringLiteral("CPF/CNPJ DO RESPONSÁVEL")}, {1, 1}, ciots);

    folha.secao(QStringLiteral("VEÍCULOS"));
    QList<QStringList> veiculos{linhaVeiculo(QStringLiteral("Tração"), rodo.firstChildElement(QStringLiteral("veicTracao")))};
    cada(rodo, QStringLiteral("veicReboque"), [&](const QDomElement& reboque) {
        veiculos.append(linhaVeiculo(QStringLiteral("Reboque"), reboque));
    });
    folha.tabela({QStringLiteral("VEÍCULO"), QStringLiteral("PLACA"), QStringLiteral("RENAVAM"), QStringLiteral("TARA (kg)"),
                  QStringLiteral("CAPACIDADE (kg)"), QStringLiteral("UF"), QStringLiteral("PROPRIETÁRIO")},
                 {1, 1, 1.2, 1, 1.2, 0.5, 4}, veiculos);

    folha.secao(QStringLiteral("CONDUTORES"));
    QList<QStringList> condutores;
    cada(rodo.firstChildElement(QStringLiteral("veicTracao")), QStringLiteral("condutor"), [&](const QDomElement& c) {
        condutores.append({documentoDe(c), filho(c, QStringLiteral("xNome"))});
    });
    folha.tabela({QStringLiteral("CPF"), QStringLiteral("NOME")}, {1, 4}, condutores);

    const QDomElement valePedagio = antt.firstChildElement(QStringLiteral("valePed"));
    if (!valePedagio.isNull()) {
        folha.secao(QStringLiteral("VALE-PEDÁGIO"));
        QList<QStringList> vales;
        cada(valePedagio, QStringLiteral("disp"), [&](const QDomElement& disp) {
            const QString pagador = filho(disp, QStringLiteral("CNPJPg")).isEmpty() ? filho(disp, QStringLiteral("CPFPg"))
                                                                                    : filho(disp, QStringLiteral("CNPJPg"));
            vales.append({cnpjFormatado(filho(disp, QStringLiteral("CNPJForn"))), cnpjFormatado(pagador),
                          filho(disp, QStringLiteral("nCompra")), tipoValePedagio(filho(disp, QStringLiteral("tpValePed"))),
                          QStringLiteral("R$ ") + valor(filho(disp, QStringLiteral("vValePed")))});
        });
        folha.tabela({QStringLiteral("CNPJ DO FORNECEDOR"), QStringLiteral("CPF/CNPJ DO RESPONSÁVEL PELO PAGAMENTO"),
                      QStringLiteral("Nº DO COMPROVANTE"), QStringLiteral("TIPO"), QStringLiteral("VALOR")},
                     {1.4, 1.6, 1.3, 1.2, 1}, vales);
        const QString categoria = filho(valePedagio, QStringLiteral("categCombVeic"));
        if (!categoria.isEmpty())
            folha.linha({{QStringLiteral("CATEGORIA DA COMBINAÇÃO VEICULAR"), categoria, 1}});
    }

    folha.secao(QStringLiteral("PERCURSO"));
    QStringList municipios;
    QStringList percurso{filho(ide, QStringLiteral("UFIni"))};
    cada(ide, QStringLiteral("infMunCarrega"), [&](const QDomElement& m) {
        municipios.append(filho(m, QStringLiteral("xMunCarrega")));
    });
    cada(ide, QStringLiteral("infPercurso"), [&](const QDomElement& p) { percurso.append(filho(p, QStringLiteral("UFPer"))); });
    percurso.append(filho(ide, QStringLiteral("UFFim")));
    folha.linha({{QStringLiteral("MUNICÍPIOS DE CARREGAMENTO"), juntar(municipios, QStringLiteral(", ")), 2},
                 {QStringLiteral("UF DE PERCURSO"), juntar(percurso, QStringLiteral(" > ")), 2}});

    QList<QStringList> seguros;
    cada(info, QStringLiteral("seg"), [&](const QDomElement& seg) {
        const QDomElement resp = seg.firstChildElement(QStringLiteral("infResp"));
        const QDomElement seguradora = seg.firstChildElement(QStringLiteral("infSeg"));
        QStringList averbacoes;
        cada(seg, QStringLiteral("nAver"), [&](const QDomElement& a) { averbacoes.append(a.text()); });
        seguros.append({juntar({responsavelSeguro(filho(resp, QStringLiteral("respSeg"))), documentoDe(resp)},
                               QStringLiteral(" - ")),
                        juntar({filho(seguradora, QStringLiteral("xSeg")), documentoDe(seguradora)}, QStringLiteral(" - ")),
                        filho(seg, QStringLiteral("nApol")), averbacoes.join(QStringLiteral(", "))});
    });
    if (!seguros.isEmpty()) {
        folha.secao(QStringLiteral("SEGURO DA CARGA"));
        folha.tabela({QStringLiteral("RESPONSÁVEL"), QStringLiteral("SEGURADORA"), QStringLiteral("APÓLICE"),
                      QStringLiteral("AVERBAÇÕES")},
                     {2, 2.4, 1.1, 2}, seguros);
    }

    folha.secao(QStringLiteral("DOCUMENTOS VINCULADOS"));
    QList<QStringList> documentos;
    cada(info.firstChildElement(QStringLiteral("infDoc")), QStringLiteral("infMunDescarga"), [&](const QDomElement& d) {
        const QString municipio = filho(d, QStringLiteral("xMunDescarga"));
        cada(d, QStringLiteral("infCTe"), [&](const QDomElement& cte) {
            documentos.append({QStringLiteral("CT-e"), chaveEmGrupos(filho(cte, QStringLiteral("chCTe"))), municipio});
        });
        cada(d, QStringLiteral("infNFe"), [&](const QDomElement& nfe) {
            documentos.append({QStringLiteral("NF-e"), chaveEmGrupos(filho(nfe, QStringLiteral("chNFe"))), municipio});
        });
    });
    folha.tabela({QStringLiteral("TIPO"), QStringLiteral("CHAVE DE ACESSO"), QStringLiteral("MUNICÍPIO DE DESCARREGAMENTO")},
                 {0.7, 5, 2.3}, documentos);

    folha.secao(QStringLiteral("OBSERVAÇÕES"));
    folha.paragrafo(juntar({filho(info, QStringLiteral("infAdic/infAdFisco")), filho(info, QStringLiteral("infAdic/infCpl"))},
                           QStringLiteral("\n")),
                    14);

    // The sheets are counted once the last one is laid out.
    report::Document& saida = folha.documento();
    const int folhas = saida.pageCount();
    if (folhas > 1 && identificacao.size() > 3) {
        const QRectF fl = identificacao.at(3).adjusted(0.3, 3.3, -0.3, -0.3);
        saida.page(0).addBox(fl, Qt::white, QColor());
        report::TextStyle estilo;
        estilo.pointSize = 8;
        estilo.alignment = Qt::AlignLeft | Qt::AlignTop;
        saida.page(0).addText(fl.adjusted(0.7, 0, 0, 0), QStringLiteral("1/%1").arg(folhas), estilo);
        for (int i = 1; i < folhas; ++i) {
            estilo.alignment = Qt::AlignRight | Qt::AlignTop;
            saida.page(i).addText(QRectF(Folha::kEsquerda, 10, Folha::kLargura, 5),
                                  QStringLiteral("FL %1/%2").arg(i + 1).arg(folhas), estilo);
        }
    }
}

} // namespace kit::auxiliar
